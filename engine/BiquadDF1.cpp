#include "engine/BiquadDF1.h"

#include <cmath>

#if defined(__SSE2__)
 #include <emmintrin.h>

namespace
{
void storeLanes (__m128d v, double& lane0, double& lane1) noexcept
{
    double lanes[2];
    _mm_storeu_pd (lanes, v);
    lane0 = lanes[0];
    lane1 = lanes[1];
}
} // namespace
#endif

void BiquadDF1::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

#if defined(__SSE2__)
    if (channels == 2)
    {
        processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        return;
    }
#endif

    const auto [b0, b1, b2, a1, a2] = coefficients;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto s = state[ch];

        for (int i = 0; i < n; ++i)
        {
            const double x = data[i];
            const double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;

            if (! std::isfinite (y))
            {
                s = {};
                data[i] = 0.0f;
                continue;
            }

            data[i] = (float) y;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
        }

        state[ch] = s;
    }
}

#if defined(__SSE2__)
// Both channels in one register, lane 0 left and lane 1 right: the same double-precision
// products and sums in the same order as one channel at a time (no fused multiply-add), so the
// output is identical, at about half the cost. A lane whose output is not finite restarts from
// silence and writes 0, as a single channel does; masking keeps that free of branches.
void BiquadDF1::processStereo (float* left, float* right, int n) noexcept
{
    const auto b0 = _mm_set1_pd (coefficients.b0);
    const auto b1 = _mm_set1_pd (coefficients.b1);
    const auto b2 = _mm_set1_pd (coefficients.b2);
    const auto a1 = _mm_set1_pd (coefficients.a1);
    const auto a2 = _mm_set1_pd (coefficients.a2);
    const auto zero = _mm_setzero_pd();

    auto x1 = _mm_set_pd (state[1].x1, state[0].x1);
    auto x2 = _mm_set_pd (state[1].x2, state[0].x2);
    auto y1 = _mm_set_pd (state[1].y1, state[0].y1);
    auto y2 = _mm_set_pd (state[1].y2, state[0].y2);

    for (int i = 0; i < n; ++i)
    {
        const auto x = _mm_set_pd ((double) right[i], (double) left[i]);
        auto y = _mm_mul_pd (b0, x);
        y = _mm_add_pd (y, _mm_mul_pd (b1, x1));
        y = _mm_add_pd (y, _mm_mul_pd (b2, x2));
        y = _mm_sub_pd (y, _mm_mul_pd (a1, y1));
        y = _mm_sub_pd (y, _mm_mul_pd (a2, y2));

        // y - y is 0 for a finite y and NaN for an infinite or NaN one.
        const auto finite = _mm_cmpeq_pd (_mm_sub_pd (y, y), zero);
        y = _mm_and_pd (y, finite);
        x2 = _mm_and_pd (x1, finite);
        x1 = _mm_and_pd (x, finite);
        y2 = _mm_and_pd (y1, finite);
        y1 = y;

        left[i] = (float) _mm_cvtsd_f64 (y);
        right[i] = (float) _mm_cvtsd_f64 (_mm_unpackhi_pd (y, y));
    }

    storeLanes (x1, state[0].x1, state[1].x1);
    storeLanes (x2, state[0].x2, state[1].x2);
    storeLanes (y1, state[0].y1, state[1].y1);
    storeLanes (y2, state[0].y2, state[1].y2);
}
#endif

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
