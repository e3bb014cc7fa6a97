#include "engine/StereoBiquadRun.h"
#include "engine/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VORTELLE_WIDE_BIQUADS 1
#endif

namespace stereobiquad
{
#if VORTELLE_WIDE_BIQUADS
namespace
{
// Only "avx", never "fma" or "avx2": with no fused multiply-add in the instruction set the
// compiler cannot contract a product and a sum, so every lane rounds as the two-lane code does.
#define WIDE __attribute__ ((target ("avx")))

struct WideStage
{
    __m256d b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

// Section `first` in the lower half, `second` in the upper.
WIDE inline __m256d join (StereoPair<double> first, StereoPair<double> second) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (first.v), second.v, 1);
}

WIDE inline WideStage load (const StereoBiquadStage& first, const StereoBiquadStage& second) noexcept
{
    return { join (first.b0, second.b0), join (first.b1, second.b1), join (first.b2, second.b2),
             join (first.a1, second.a1), join (first.a2, second.a2), join (first.x1, second.x1),
             join (first.x2, second.x2), join (first.y1, second.y1), join (first.y2, second.y2) };
}

WIDE inline void storeStates (const WideStage& w, StereoBiquadStage& first, StereoBiquadStage& second) noexcept
{
    first.x1.v = _mm256_castpd256_pd128 (w.x1);
    first.x2.v = _mm256_castpd256_pd128 (w.x2);
    first.y1.v = _mm256_castpd256_pd128 (w.y1);
    first.y2.v = _mm256_castpd256_pd128 (w.y2);
    second.x1.v = _mm256_extractf128_pd (w.x1, 1);
    second.x2.v = _mm256_extractf128_pd (w.x2, 1);
    second.y1.v = _mm256_extractf128_pd (w.y1, 1);
    second.y2.v = _mm256_extractf128_pd (w.y2, 1);
}

// StereoBiquadRun::stepUnchecked for the two sections at once; the output as computed (not rounded).
WIDE inline __m256d step (WideStage& s, __m256d x) noexcept
{
    __m256d y = _mm256_mul_pd (s.b0, x);
    y = _mm256_add_pd (y, _mm256_mul_pd (s.b1, s.x1));
    y = _mm256_add_pd (y, _mm256_mul_pd (s.b2, s.x2));
    y = _mm256_sub_pd (y, _mm256_mul_pd (s.a1, s.y1));
    y = _mm256_sub_pd (y, _mm256_mul_pd (s.a2, s.y2));
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

WIDE inline __m256d keepWhere (__m256d mask, __m256d updated, __m256d old) noexcept
{
    return _mm256_blendv_pd (old, updated, mask);
}

WIDE inline __m128d loadPair (const float* left, const float* right, int i) noexcept
{
    return _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (left + i), _mm_load_ss (right + i)));
}

// Lanes 0 and 1 of v to the two channels, the right first (for a mono run both are the same).
WIDE inline void storePair (float* left, float* right, int i, __m128 v) noexcept
{
    _mm_store_ss (right + i, _mm_shuffle_ps (v, v, 1));
    _mm_store_ss (left + i, v);
}

// Lanes 2 and 3 of v to the two channels, straight from the register, the right first.
WIDE inline void storeUpperPair (float* left, float* right, int i, __m128 v) noexcept
{
    const int rightBits = _mm_extract_ps (v, 3), leftBits = _mm_extract_ps (v, 2);
    std::memcpy (right + i, &rightBits, sizeof (float));
    std::memcpy (left + i, &leftBits, sizeof (float));
}

// One tick of the pipeline: register j holds section 2j at sample t - 2j and section 2j + 1
// at sample t - 2j - 1, so each reads what the section before it gave at the previous tick.
// At the edges of the block some sections have no sample; Edge keeps their states as they were.
template <int M, bool Edge>
WIDE inline __m128 tick (WideStage (&s)[(size_t) M], __m256d (&out)[(size_t) M], __m128d x, int t, int numSamples) noexcept
{
    __m256d in[(size_t) M];
    in[0] = _mm256_permute2f128_pd (_mm256_castpd128_pd256 (x), out[0], 0x20);
    for (int j = 1; j < M; ++j)
        in[j] = _mm256_permute2f128_pd (out[j - 1], out[j], 0x21);

    __m128 rounded = _mm_setzero_ps();
    for (int j = 0; j < M; ++j)
    {
        const WideStage old = s[j];
        const __m256d y = step (s[j], in[j]);
        rounded = _mm256_cvtpd_ps (y);
        out[j] = _mm256_cvtps_pd (rounded);

        if constexpr (Edge)
        {
            const int first = t - 2 * j;
        const int second = first - 1; // the samples of the two sections
            const auto active = [numSamples] (int sample) { return sample >= 0 && sample < numSamples ? -1LL : 0LL; };
            const __m256d mask = _mm256_castsi256_pd (_mm256_set_epi64x (active (second), active (second), active (first), active (first)));
            s[j].x1 = keepWhere (mask, s[j].x1, old.x1);
            s[j].x2 = keepWhere (mask, s[j].x2, old.x2);
            s[j].y1 = keepWhere (mask, s[j].y1, old.y1);
            s[j].y2 = keepWhere (mask, s[j].y2, old.y2);
        }
    }
    return rounded;
}

template <int M>
WIDE void runSeries (StereoBiquadStage* stages, float* left, float* right, int numSamples) noexcept
{
    constexpr int latency = 2 * M - 1;
    WideStage s[(size_t) M];
    __m256d out[(size_t) M];
    for (int j = 0; j < M; ++j)
    {
        s[j] = load (stages[2 * j], stages[2 * j + 1]);
        out[j] = _mm256_setzero_pd();
    }

    const int lastTick = numSamples + latency - 1;
    const int fullFrom = latency, fullTo = numSamples - 1; // ticks where every section has a sample
    int t = 0;
    for (; t <= lastTick && t < fullFrom; ++t)
    {
        const __m128d x = t < numSamples ? loadPair (left, right, t) : _mm_setzero_pd();
        const __m128 y = tick<M, true> (s, out, x, t, numSamples);
        if (t >= latency)
            storePair (left, right, t - latency, _mm_movehl_ps (y, y));
    }
    // Two ticks a turn: the states move on by naming, not by copies between registers.
    for (; t + 1 <= fullTo; t += 2)
    {
        const __m128 y0 = tick<M, false> (s, out, loadPair (left, right, t), t, numSamples);
        storeUpperPair (left, right, t - latency, y0);
        const __m128 y1 = tick<M, false> (s, out, loadPair (left, right, t + 1), t + 1, numSamples);
        storeUpperPair (left, right, t + 1 - latency, y1);
    }
    for (; t <= fullTo; ++t)
    {
        const __m128 y = tick<M, false> (s, out, loadPair (left, right, t), t, numSamples);
        storeUpperPair (left, right, t - latency, y);
    }
    for (; t <= lastTick; ++t)
    {
        const __m128d x = t < numSamples ? loadPair (left, right, t) : _mm_setzero_pd();
        const __m128 y = tick<M, true> (s, out, x, t, numSamples);
        if (t >= latency)
            storePair (left, right, t - latency, _mm_movehl_ps (y, y));
    }

    for (int j = 0; j < M; ++j)
        storeStates (s[j], stages[2 * j], stages[2 * j + 1]);
}

// Sample i through both branches, the sum of their outputs rounded to float each.
WIDE inline void parallelSumSample (WideStage& first, WideStage& second, float* left, float* right, int i) noexcept
{
    const __m128d x = loadPair (left, right, i);
    const __m256d y1 = step (first, _mm256_insertf128_pd (_mm256_castpd128_pd256 (x), x, 1));
    const __m256d y2 = step (second, _mm256_cvtps_pd (_mm256_cvtpd_ps (y1)));
    const __m128 branches = _mm256_cvtpd_ps (y2);
    storePair (left, right, i, _mm_add_ps (branches, _mm_movehl_ps (branches, branches)));
}

WIDE void runParallelSum (StereoBiquadStage* lower, StereoBiquadStage* upper, float* left, float* right, int numSamples) noexcept
{
    // Register j: the lower branch's section j in the lower half, the upper branch's in the upper.
    WideStage first = load (lower[0], upper[0]);
    WideStage second = load (lower[1], upper[1]);

    // Two samples a turn: the states move on by naming, not by copies between registers.
    int i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        parallelSumSample (first, second, left, right, i);
        parallelSumSample (first, second, left, right, i + 1);
    }
    if (i < numSamples)
        parallelSumSample (first, second, left, right, i);

    storeStates (first, lower[0], upper[0]);
    storeStates (second, lower[1], upper[1]);
}
// Sample i of both blocks: the first block's left and right, then the second's.
WIDE inline __m256d loadQuad (const float* l1, const float* r1, const float* l2, const float* r2, int i) noexcept
{
    const __m128 first = _mm_unpacklo_ps (_mm_load_ss (l1 + i), _mm_load_ss (r1 + i));
    const __m128 second = _mm_unpacklo_ps (_mm_load_ss (l2 + i), _mm_load_ss (r2 + i));
    return _mm256_cvtps_pd (_mm_movelh_ps (first, second));
}

WIDE void runPair (StereoBiquadStage& first, float* l1, float* r1, StereoBiquadStage& second, float* l2, float* r2,
                   int numSamples) noexcept
{
    WideStage s = load (first, second);
    int i = 0;
    // Four samples of the four channels a step, turned into four samples of one register each
    // and back.
    for (; i + 4 <= numSamples; i += 4)
    {
        __m128 a = _mm_loadu_ps (l1 + i), b = _mm_loadu_ps (r1 + i), c = _mm_loadu_ps (l2 + i), d = _mm_loadu_ps (r2 + i);
        _MM_TRANSPOSE4_PS (a, b, c, d);
        a = _mm256_cvtpd_ps (step (s, _mm256_cvtps_pd (a)));
        b = _mm256_cvtpd_ps (step (s, _mm256_cvtps_pd (b)));
        c = _mm256_cvtpd_ps (step (s, _mm256_cvtps_pd (c)));
        d = _mm256_cvtpd_ps (step (s, _mm256_cvtps_pd (d)));
        _MM_TRANSPOSE4_PS (a, b, c, d);
        _mm_storeu_ps (l1 + i, a);
        _mm_storeu_ps (r1 + i, b);
        _mm_storeu_ps (l2 + i, c);
        _mm_storeu_ps (r2 + i, d);
    }
    for (; i < numSamples; ++i)
    {
        const __m128 y = _mm256_cvtpd_ps (step (s, loadQuad (l1, r1, l2, r2, i)));
        storePair (l1, r1, i, y);
        storePair (l2, r2, i, _mm_movehl_ps (y, y));
    }
    storeStates (s, first, second);
}
#undef WIDE
} // namespace

namespace
{
// Found when the library loads, not at the first call: a function-local static would take a
// lock on the audio thread the first time.
const bool processorHasWide = CpuFeatures::hasAvx();
std::atomic<bool> wideAllowed { true };
}

bool wideKernelsAvailable() noexcept
{
    return processorHasWide && wideAllowed.load (std::memory_order_relaxed);
}

void allowWideKernels (bool allowed) noexcept
{
    wideAllowed.store (allowed, std::memory_order_relaxed);
}

void runSeriesWide (StereoBiquadStage* stages, int numStages, float* left, float* right, int numSamples) noexcept
{
    if (numStages == 2)
        runSeries<1> (stages, left, right, numSamples);
    else
        runSeries<2> (stages, left, right, numSamples);
}

void runParallelSumWide (StereoBiquadStage* lower, StereoBiquadStage* upper, float* left, float* right, int numSamples) noexcept
{
    runParallelSum (lower, upper, left, right, numSamples);
}

void runPairWide (StereoBiquadStage& first, float* firstLeft, float* firstRight, StereoBiquadStage& second,
                  float* secondLeft, float* secondRight, int numSamples) noexcept
{
    runPair (first, firstLeft, firstRight, second, secondLeft, secondRight, numSamples);
}

void runOneWide (StereoBiquadStage& stage, float* left, float* right, int numSamples) noexcept
{
    // All zeros: the partner's samples and states stay zero, and no lane reads another's.
    const auto zero = StereoPair<double>::of (0.0, 0.0);
    StereoBiquadStage idle { zero, zero, zero, zero, zero, zero, zero, zero, zero };
    constexpr int block = 256;
    float idleLeft[block], idleRight[block];
    for (int start = 0; start < numSamples; start += block)
    {
        const int n = std::min (block, numSamples - start);
        std::fill (idleLeft, idleLeft + n, 0.0f);
        std::fill (idleRight, idleRight + n, 0.0f);
        runPair (stage, left + start, right + start, idle, idleLeft, idleRight, n);
    }
}
#else
bool wideKernelsAvailable() noexcept { return false; }
void allowWideKernels (bool) noexcept {}
void runSeriesWide (StereoBiquadStage*, int, float*, float*, int) noexcept {}
void runParallelSumWide (StereoBiquadStage*, StereoBiquadStage*, float*, float*, int) noexcept {}
void runPairWide (StereoBiquadStage&, float*, float*, StereoBiquadStage&, float*, float*, int) noexcept {}
void runOneWide (StereoBiquadStage&, float*, float*, int) noexcept {}
#endif
} // namespace stereobiquad
