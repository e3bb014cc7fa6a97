#include "engine/EnvelopeFollower.h"

#include <cmath>
#include <limits>

#if defined(__SSE2__)
 #include <xmmintrin.h>
 #include <emmintrin.h>
#endif

namespace
{
// 0.001^(1 / samples): reaches within 60 dB of a new level in that many samples; instant for
// a span that is not positive (a zero time or a missing sample rate).
float followFactor (float samples)
{
    if (! (samples > 0.0f))
        return 0.0f;
    return (float) std::pow (0.001, 1.0 / (double) samples);
}
}

EnvelopeFollower::EnvelopeFollower (TimeInfo& info, MPF& releaseParameter)
    : timeInfo (&info), release (&releaseParameter)
{
    prepare (maxBlockSize);
}

void EnvelopeFollower::prepare (int maximumBlockSize)
{
    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->values.setSize (2, juce::jmax (1, maximumBlockSize));
        envelope->values.clear();
    }
}

void EnvelopeFollower::feed (const juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    const int stored = juce::jmin (n, maxBlockSize);

    Envelope* envelopes[2] = { &fastEnvelope, &slowEnvelope };
    const float attack[2] = { followFactor ((float) (fastAttackSeconds * sr)), followFactor ((float) (slowAttackSeconds * sr)) };
    const float decay[2] = { followFactor ((float) (release->getStaticValueScaled() / 1000.0 * sr)),
                             followFactor ((float) (slowReleaseMs / 1000.0 * sr)) };

    for (auto* envelope : envelopes)
        envelope->values.setSize (2, stored, false, false, true);
    if (channels == 0)
        return;

    // The four followers (fast and slow, left and right) are independent one-pole recursions in
    // single precision: run together, lane by lane, they compute what each would alone.
    Lanes lanes;
    for (int e = 0; e < 2; ++e)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float level = envelopes[e]->levels[(size_t) ch];
            lanes.level[2 * e + ch] = std::isfinite (level) ? level : 0.0f;
            lanes.attack[2 * e + ch] = attack[e];
            lanes.decay[2 * e + ch] = decay[e];
        }

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (channels - 1);
    // A mono block follows its one channel in both lanes and leaves the right channel's values alone.
    float* out[4] = { fastEnvelope.values.getWritePointer (0), channels > 1 ? fastEnvelope.values.getWritePointer (1) : nullptr,
                      slowEnvelope.values.getWritePointer (0), channels > 1 ? slowEnvelope.values.getWritePointer (1) : nullptr };
    follow (lanes, left, right, n, stored, out);

    for (int e = 0; e < 2; ++e)
        for (int ch = 0; ch < channels; ++ch)
            envelopes[e]->levels[(size_t) ch] = lanes.level[2 * e + ch];
}

void EnvelopeFollower::follow (Lanes& lanes, const float* left, const float* right, int n, int stored, float* const out[4]) noexcept
{
    // Levels of the first `stored` samples, four lanes a sample, spread to the four channels after.
    alignas (16) float levels[maxBlockSize][4];

#if defined(__SSE2__)
    __m128 level = _mm_loadu_ps (lanes.level);
    const __m128 attack = _mm_loadu_ps (lanes.attack);
    const __m128 decay = _mm_loadu_ps (lanes.decay);
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());

    const auto step = [&] (int i) noexcept
    {
        const __m128 lr = _mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i));
        __m128 a = _mm_and_ps (_mm_movelh_ps (lr, lr), magnitude);
        a = _mm_and_ps (a, _mm_cmple_ps (a, largest)); // infinity and NaN count as silence
        const __m128 rising = _mm_cmplt_ps (level, a);
        const __m128 e = _mm_or_ps (_mm_and_ps (rising, attack), _mm_andnot_ps (rising, decay));
        level = _mm_add_ps (_mm_mul_ps (level, e), _mm_mul_ps (_mm_sub_ps (one, e), a));
    };

    for (int i = 0; i < stored; ++i)
    {
        step (i);
        _mm_store_ps (levels[i], level);
    }
    for (int i = stored; i < n; ++i)
        step (i);

    _mm_storeu_ps (lanes.level, level);
#else
    for (int i = 0; i < n; ++i)
    {
        const float in[4] = { left[i], right[i], left[i], right[i] };
        for (int lane = 0; lane < 4; ++lane)
        {
            float a = std::abs (in[lane]);
            if (! std::isfinite (a))
                a = 0.0f;
            const float e = lanes.level[lane] < a ? lanes.attack[lane] : lanes.decay[lane];
            lanes.level[lane] = lanes.level[lane] * e + (1.0f - e) * a;
            if (i < stored)
                levels[i][lane] = lanes.level[lane];
        }
    }
#endif

    int i = 0;
#if defined(__SSE2__)
    // Four samples of the four lanes at a time, turned into four samples of each channel.
    if (out[0] != nullptr && out[1] != nullptr && out[2] != nullptr && out[3] != nullptr)
        for (; i + 4 <= stored; i += 4)
        {
            __m128 a = _mm_load_ps (levels[i]), b = _mm_load_ps (levels[i + 1]);
            __m128 c = _mm_load_ps (levels[i + 2]), d = _mm_load_ps (levels[i + 3]);
            _MM_TRANSPOSE4_PS (a, b, c, d);
            _mm_storeu_ps (out[0] + i, a);
            _mm_storeu_ps (out[1] + i, b);
            _mm_storeu_ps (out[2] + i, c);
            _mm_storeu_ps (out[3] + i, d);
        }
#endif
    for (int lane = 0; lane < 4; ++lane)
        if (out[lane] != nullptr)
            for (int k = i; k < stored; ++k)
                out[lane][k] = levels[k][lane];
}

void EnvelopeFollower::reset() noexcept
{
    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->values.clear();
        std::fill (envelope->levels.begin(), envelope->levels.end(), 0.0f);
    }
}
