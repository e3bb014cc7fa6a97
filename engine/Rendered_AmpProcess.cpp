#include "engine/Rendered_AmpProcess.h"
#include "engine/CpuFeatures.h"

#include "engine/DSPProcess.h"
#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VORTELLE_AMP_AVX2 1
#endif

namespace
{
constexpr auto silenceThreshold = (float) DSPProcess::silenceFloor;

// The grain's phase grows by 1 / length per sample, so the window cos((phase - 0.5) x 2 pi)
// follows rotations instead of a cosine per sample: four interleaved ones, each four samples
// a step, so that they run side by side.
constexpr double twoPi = 6.2831854820251465;
constexpr int lanes = 4;

struct Rotation
{
    double c[lanes], s[lanes];
    double stepCos, stepSin;
};

// Both versions give the window of whole groups of four samples, rotating after each group, and
// leave the rotations where the next group begins.
void rotate (Rotation& r) noexcept
{
    for (int l = 0; l < lanes; ++l)
    {
        const double nextC = r.c[l] * r.stepCos - r.s[l] * r.stepSin;
        r.s[l] = r.s[l] * r.stepCos + r.c[l] * r.stepSin;
        r.c[l] = nextC;
    }
}

float laneGain (const Rotation& r, int lane, float g) noexcept
{
    return (float) (0.5 + 0.5 * r.c[lane]) * g;
}

void windowGroupsPlain (float* out, int groups, Rotation& r, float g) noexcept
{
    for (int k = 0; k < groups; ++k)
    {
        for (int l = 0; l < lanes; ++l)
            out[k * lanes + l] = laneGain (r, l, g);
        rotate (r);
    }
}

bool anyAbovePlain (const float* data, int n) noexcept
{
    // NaN compares false: it counts as silent, as a running maximum would leave it out.
    for (int i = 0; i < n; ++i)
        if (std::abs (data[i]) > silenceThreshold)
            return true;
    return false;
}

void addWindowedPlain (const float* x, const float* w, float gain, float* sum, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float windowed = x[i] * w[i];
        sum[i] += windowed * gain;
    }
}

void addScaledPlain (const float* x, float gain, float* sum, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        sum[i] += x[i] * gain;
}

#if VORTELLE_AMP_AVX2
// The same operations lane by lane (no multiply-add is fused), four rotations in one register.
__attribute__ ((target ("avx2"))) void windowGroupsAvx2 (float* out, int groups, Rotation& r, float g) noexcept
{
    __m256d c = _mm256_loadu_pd (r.c), s = _mm256_loadu_pd (r.s);
    const __m256d stepCos = _mm256_set1_pd (r.stepCos), stepSin = _mm256_set1_pd (r.stepSin);
    const __m256d half = _mm256_set1_pd (0.5);
    const __m128 level = _mm_set1_ps (g);

    for (int k = 0; k < groups; ++k)
    {
        _mm_storeu_ps (out + k * lanes, _mm_mul_ps (_mm256_cvtpd_ps (_mm256_add_pd (half, _mm256_mul_pd (half, c))), level));
        const __m256d nextC = _mm256_sub_pd (_mm256_mul_pd (c, stepCos), _mm256_mul_pd (s, stepSin));
        s = _mm256_add_pd (_mm256_mul_pd (s, stepCos), _mm256_mul_pd (c, stepSin));
        c = nextC;
    }

    _mm256_storeu_pd (r.c, c);
    _mm256_storeu_pd (r.s, s);
}

__attribute__ ((target ("avx2"))) bool anyAboveAvx2 (const float* data, int n) noexcept
{
    const __m256 magnitude = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7fffffff));
    const __m256 threshold = _mm256_set1_ps (silenceThreshold);
    __m256 above = _mm256_setzero_ps();
    int i = 0;
    for (; i + 8 <= n; i += 8)
        above = _mm256_or_ps (above, _mm256_cmp_ps (_mm256_and_ps (_mm256_loadu_ps (data + i), magnitude), threshold,
                                                     _CMP_GT_OQ));
    return _mm256_movemask_ps (above) != 0 || anyAbovePlain (data + i, n - i);
}

__attribute__ ((target ("avx2"))) void addWindowedAvx2 (const float* x, const float* w, float gain, float* sum, int n) noexcept
{
    const __m256 g = _mm256_set1_ps (gain);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 windowed = _mm256_mul_ps (_mm256_loadu_ps (x + i), _mm256_loadu_ps (w + i));
        _mm256_storeu_ps (sum + i, _mm256_add_ps (_mm256_loadu_ps (sum + i), _mm256_mul_ps (windowed, g)));
    }
    addWindowedPlain (x + i, w + i, gain, sum + i, n - i);
}

__attribute__ ((target ("avx2"))) void addScaledAvx2 (const float* x, float gain, float* sum, int n) noexcept
{
    const __m256 g = _mm256_set1_ps (gain);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (sum + i, _mm256_add_ps (_mm256_loadu_ps (sum + i), _mm256_mul_ps (_mm256_loadu_ps (x + i), g)));
    addScaledPlain (x + i, gain, sum + i, n - i);
}

// Decided when the library loads, never on the audio thread.
const bool machineHasAvx2 = CpuFeatures::hasAvx2();
#else
constexpr bool machineHasAvx2 = false;
#endif

bool anyAbove (const float* data, int n) noexcept
{
#if VORTELLE_AMP_AVX2
    if (machineHasAvx2)
        return anyAboveAvx2 (data, n);
#endif
    return anyAbovePlain (data, n);
}

void addWindowed (const float* x, const float* w, float gain, float* sum, int n) noexcept
{
#if VORTELLE_AMP_AVX2
    if (machineHasAvx2)
        return addWindowedAvx2 (x, w, gain, sum, n);
#endif
    addWindowedPlain (x, w, gain, sum, n);
}

void addScaled (const float* x, float gain, float* sum, int n) noexcept
{
#if VORTELLE_AMP_AVX2
    if (machineHasAvx2)
        return addScaledAvx2 (x, gain, sum, n);
#endif
    addScaledPlain (x, gain, sum, n);
}
}

bool Rendered_AmpProcess::isSilent (const float* left, const float* right, int n) const noexcept
{
    // Both channels: a source on the right alone must be windowed too, or its grains click.
    return ! anyAbove (left, n) && ! anyAbove (right, n);
}

void Rendered_AmpProcess::windowGains (float* gains, int n)
{
    if (amp != levelAmp)
    {
        level = (float) std::pow (10.0, (60.0 * amp - 60.0) / 20.0);
        levelAmp = amp;
    }

    const double delta = twoPi / (double) grain->length;
    if (grain->length != stepLength)
    {
        stepCos = std::cos (lanes * delta);
        stepSin = std::sin (lanes * delta);
        stepLength = grain->length;
    }

    Rotation r;
    r.stepCos = stepCos;
    r.stepSin = stepSin;
    if (! windowStarted)
    {
        const double theta = ((double) grain->phases[0] - 0.5) * twoPi;
        for (int l = 0; l < lanes; ++l)
        {
            r.c[l] = std::cos (theta + l * delta);
            r.s[l] = std::sin (theta + l * delta);
        }
        groupUsed = 0;
        windowStarted = true;
    }
    else
    {
        std::copy (windowCos, windowCos + lanes, r.c);
        std::copy (windowSin, windowSin + lanes, r.s);
    }

    int i = 0;
    // The rest of a group the previous chunk began.
    if (groupUsed > 0)
    {
        for (; groupUsed < lanes && i < n; ++i)
            gains[i] = laneGain (r, groupUsed++, level);
        if (groupUsed == lanes)
        {
            rotate (r);
            groupUsed = 0;
        }
    }

    if (i < n)
    {
        const int groups = (n - i) / lanes;
#if VORTELLE_AMP_AVX2
        if (machineHasAvx2)
            windowGroupsAvx2 (gains + i, groups, r, level);
        else
#endif
            windowGroupsPlain (gains + i, groups, r, level);
        i += groups * lanes;

        // The start of a group the next chunk finishes.
        for (; i < n; ++i)
            gains[i] = laneGain (r, groupUsed++, level);
    }

    std::copy (r.c, r.c + lanes, windowCos);
    std::copy (r.s, r.s + lanes, windowSin);
}

void Rendered_AmpProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || grain == nullptr || window.getNumChannels() < 2)
        return;

    float* left = window.getWritePointer (0);
    float* right = window.getWritePointer (1);

    // The window moves on over silence too, so the samples after it get theirs.
    float gains[Rendered_Grain::maxChunk];
    const int count = std::min (n, Rendered_Grain::maxChunk);
    windowGains (gains, count);
    if (isSilent (left, right, n))
        return;

    for (int i = 0; i < count; ++i)
    {
        left[i] *= gains[i];
        right[i] *= gains[i];
    }
}

void Rendered_AmpProcess::addWindowedTo (juce::AudioBuffer<float>& window, float gain, float* sumLeft, float* sumRight)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 2)
        return;

    const float* left = window.getReadPointer (0);
    const float* right = window.getReadPointer (1);

    const auto addUnwindowed = [&]
    {
        addScaled (left, gain, sumLeft, n);
        addScaled (right, gain, sumRight, n);
    };
    if (grain == nullptr)
        return addUnwindowed();

    // The window moves on over silence too, so the samples after it get theirs.
    float gains[Rendered_Grain::maxChunk];
    const int count = std::min (n, Rendered_Grain::maxChunk);
    windowGains (gains, count);
    if (isSilent (left, right, n))
        return addUnwindowed();

    addWindowed (left, gains, gain, sumLeft, count);
    addWindowed (right, gains, gain, sumRight, count);
    // Past one chunk the window is not defined; such samples keep their level, as process leaves them.
    if (n > count)
    {
        addScaled (left + count, gain, sumLeft + count, n - count);
        addScaled (right + count, gain, sumRight + count, n - count);
    }
}
