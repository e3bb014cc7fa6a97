#include "engine/CircularBuffer.h"
#include "engine/FiniteSamples.h"
#include "engine/CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

namespace
{
constexpr auto silenceThreshold = (float) DSPProcess::silenceFloor;
constexpr int taps = Shapes::SINC_BUFFER_LENGTH;
constexpr int kernelSize = 2 * taps;

// Positions this far out cannot come from a real read and would not fit the integer index.
bool usablePosition (double position) noexcept
{
    return std::abs (position) < 1.0e15; // false for NaN and infinities too
}

// Dot product in eight independent lanes, so the compiler can keep it in vector registers.
float dot (const float* a, const float* b, int n) noexcept
{
    float lanes[8] = {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int l = 0; l < 8; ++l)
            lanes[l] += a[i + l] * b[i + l];

    float sum = 0.0f;
    for (float lane : lanes)
        sum += lane;
    for (; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// out[i] = (sum over j of weights[j] x x[i + j]) x norm for i in [from, n), the taps summed in
// the order of j.
void filterForwardPlain (const float* __restrict x, const float* __restrict weights, float norm, int from, int n,
                         float* __restrict out) noexcept
{
    constexpr int kernel = 2 * Shapes::SINC_BUFFER_LENGTH;
    float w[kernel];
    std::copy (weights, weights + kernel, w);

    for (int i = from; i < n; ++i)
    {
        float sum = w[0] * x[i];
        for (int j = 1; j < kernel; ++j)
            sum += w[j] * x[i + j];
        out[i] = sum * norm;
    }
}

float clampFeedback (double feedback) noexcept
{
    if (! (feedback > 0.0)) return 0.0f; // also NaN
    return feedback < 1.0 ? (float) feedback : 1.0f;
}

// How a read moves through the ring, one sample after another: sample i moves by
// 2^(pitchStart + i x pitchSlope) x readRate, backwards when reverse is set. A step that is not
// finite holds the position, and a step is never longer than the ring, so the position stays
// finite.
//
// On a glide the power of two is carried from sample to sample as a running product with
// 2^pitchSlope and taken with exp2 again every anchorInterval samples: each step then lies
// within anchorInterval units in the last place of exp2's (under 1.5e-14 of the step), where
// an exp2 per sample cost more than the rest of a gliding read's motion.
class Motion
{
public:
    static constexpr int anchorInterval = 64;

    Motion (double start, double slope, double rate, bool backwards, int ringLength) noexcept
        : pitchStart (start), pitchSlope (slope), readRate (rate), reverse (backwards), longestStep (ringLength)
    {
        if (pitchSlope == 0.0)
            constantMove = finish (std::exp2 (pitchStart) * readRate);
        else
            ratio = std::exp2 (pitchSlope);
    }

    bool isConstant() const noexcept { return pitchSlope == 0.0; }
    double getConstantMove() const noexcept { return constantMove; }
    double getReadRate() const noexcept { return readRate; }
    double getLongestStep() const noexcept { return longestStep; }
    bool isReverse() const noexcept { return reverse; }

    // The move of the next sample.
    double next() noexcept
    {
        return pitchSlope == 0.0 ? constantMove : finish (nextPower() * readRate);
    }

    // On a glide, 2^(pitchStart + i x pitchSlope) for the next sample i.
    double nextPower() noexcept
    {
        if (--carriesLeft >= 0)
            power *= ratio;
        else
            anchor();
        return power;
    }

    // nextPower for each of the next count samples, into out.
    void nextPowers (double* out, int count) noexcept
    {
        while (count > 0)
        {
            if (carriesLeft <= 0)
            {
                anchor();
                *out++ = power;
                --count;
                continue;
            }

            const int run = std::min (count, carriesLeft);
            double p = power;
#pragma GCC unroll 4
            for (int k = 0; k < run; ++k)
            {
                p *= ratio;
                out[k] = p;
            }
            power = p;
            carriesLeft -= run;
            out += run;
            count -= run;
        }
    }

    // A step as the read takes it: held where it is not finite, at most the ring's length,
    // backwards when reverse is set.
    double finish (double step) const noexcept
    {
        if (! std::isfinite (step))
            step = 0.0;
        step = std::clamp (step, -longestStep, longestStep);
        return reverse ? -std::abs (step) : step;
    }

private:
    double pitchStart, pitchSlope, readRate;
    bool reverse;
    double longestStep;
    double constantMove = 0.0, ratio = 0.0, power = 0.0;
    int i = 0; // the next anchor's sample
    int carriesLeft = 0;

    // Takes the power of sample i exactly. Products carry it to the next anchor only when the
    // exponents there and at the last sample before the next anchor lie well inside the normal
    // range: the products in between, a monotonic run, then stay normal too.
    void anchor() noexcept
    {
        const double exponent = i * pitchSlope + pitchStart;
        power = std::exp2 (exponent);
        const double lastExponent = (i + anchorInterval - 1) * pitchSlope + pitchStart;
        carriesLeft = std::abs (exponent) < 1000.0 && std::abs (lastExponent) < 1000.0 ? anchorInterval - 1 : 0;
        i += carriesLeft + 1;
    }
};

// Index of a ring position; reads stay within a lap or so of the ring, where no division is
// needed.
int wrapIndex (int64_t index, int length) noexcept
{
    if (index >= 0 && index < length) return (int) index;
    if (index >= length && index < 2 * (int64_t) length) return (int) (index - length);
    if (index < 0 && index >= -(int64_t) length) return (int) (index + length);

    const int64_t m = index % length;
    return (int) (m < 0 ? m + length : m);
}

// What a read's weights were last made for. A sample whose fraction and kernel scale are those
// of the sample before keeps that sample's weights, the right-hand distances it had included:
// a read at a whole-sample speed makes its weights once.
struct WeightKey
{
    double dl = -1.0, dr = 0.0, scale = -1.0;
    // Made at a position at least 1 away from 0, where dl and dr are exact and dr is 1 - dl:
    // then any later sample with the same fraction has the same dr of its own.
    bool regular = true;

    // True when the sample needs weights of its own.
    bool update (double position, double k0, double fraction, double kernelScale) noexcept
    {
        if (fraction == dl && kernelScale == scale)
            return false;
        dl = fraction;
        scale = kernelScale;
        dr = k0 + 1.0 - position;
        regular = std::abs (position) >= 1.0;
        return true;
    }
};

// Weights in ring order, taps k0-3 .. k0 on the left and k0+1 .. k0+4 on the right, for left
// and right distances dl and dr; returns the norm that makes them sum to one.
float makeWeights (double dl, double dr, double scale, float* weights) noexcept
{
    for (int t = 0; t < taps; ++t)
    {
        weights[taps - 1 - t] = Shapes::kernelWeight (scale, dl + t);
        weights[taps + t] = Shapes::kernelWeight (scale, dr + t);
    }

    float weightSum = 0.0f;
    for (int j = 0; j < kernelSize; ++j)
        weightSum += weights[j];
    return weightSum > 0.0f ? (float) (1.0 / weightSum) : 0.0f;
}

// The ring, the output and where a general read has got to.
struct SincRead
{
    const float* left;
    const float* right;
    int length;
    float* outLeft;
    float* outRight; // null for a mono output
    double position;
    double furthest = -std::numeric_limits<double>::infinity();
    WeightKey key;
};

// The kernel scale of a move: the kernel narrows with the speed, slower or faster than the
// history's.
double kernelScale (double move) noexcept
{
    const double speed = std::abs (move);
    return speed == 0.0 ? 0.0 : std::min (speed, 1.0 / speed);
}

// Output samples [from, n), one at a time.
// Output samples [from, n), one at a time, each moving by what nextMove gives.
template <typename NextMove>
void readPlainMoving (SincRead& r, NextMove&& nextMove, int from, int n) noexcept
{
    float weights[kernelSize];
    float norm = 0.0f;
    bool haveWeights = false;

    for (int i = from; i < n; ++i)
    {
        const double move = nextMove();
        const double scale = kernelScale (move);
        const double k0 = std::floor (r.position);
        r.furthest = std::max (r.furthest, k0);

        if (r.key.update (r.position, k0, r.position - k0, scale) || ! haveWeights)
        {
            norm = makeWeights (r.key.dl, r.key.dr, r.key.scale, weights);
            haveWeights = true;
        }

        float sumLeft = 0.0f, sumRight = 0.0f;
        const int base = wrapIndex ((int64_t) k0 - (taps - 1), r.length);

        if (base <= r.length - kernelSize)
        {
            for (int j = 0; j < kernelSize; ++j)
            {
                sumLeft += weights[j] * r.left[base + j];
                sumRight += weights[j] * r.right[base + j];
            }
        }
        else // the guard band at the end of the ring
        {
            for (int j = 0; j < kernelSize; ++j)
            {
                const int index = base + j < r.length ? base + j : base + j - r.length;
                sumLeft += weights[j] * r.left[index];
                sumRight += weights[j] * r.right[index];
            }
        }

        r.outLeft[i] = sumLeft * norm;
        if (r.outRight != nullptr)
            r.outRight[i] = sumRight * norm;

        r.position += move;
    }
}

void readPlain (SincRead& r, Motion& motion, int from, int n) noexcept
{
    readPlainMoving (r, [&motion] { return motion.next(); }, from, n);
}

#if defined(__GNUC__) && defined(__x86_64__)
// Eight table indices truncated from doubles, as the plain conversion does.
__attribute__ ((target ("avx2"))) inline __m256i indices (__m256d low, __m256d high) noexcept
{
    return _mm256_inserti128_si256 (_mm256_castsi128_si256 (_mm256_cvttpd_epi32 (low)), _mm256_cvttpd_epi32 (high), 1);
}

// Motion::finish on four steps.
__attribute__ ((target ("avx2"))) inline __m256d finishSteps (__m256d step, const Motion& m) noexcept
{
    const __m256d signBit = _mm256_set1_pd (-0.0);
    const __m256d longest = _mm256_set1_pd (m.getLongestStep());
    const __m256d finite = _mm256_cmp_pd (_mm256_andnot_pd (signBit, step), _mm256_set1_pd (std::numeric_limits<double>::max()), _CMP_LE_OQ);
    step = _mm256_and_pd (step, finite);
    step = _mm256_min_pd (_mm256_max_pd (step, _mm256_xor_pd (longest, signBit)), longest);
    return m.isReverse() ? _mm256_or_pd (step, signBit) : step;
}

// The taps of eight output samples, summed in ring order for each, times their norms.
template <bool stereo, bool wrap>
__attribute__ ((target ("avx2"))) inline void sumTaps (const SincRead& r, __m256i first, const __m256* weights, __m256 norm,
                                                      int i) noexcept
{
    // Read from memory with each addition rather than made in a register for each tap.
    alignas (32) static constexpr int32_t tapOffsets[kernelSize][8] { { 0, 0, 0, 0, 0, 0, 0, 0 }, { 1, 1, 1, 1, 1, 1, 1, 1 },
                                                                      { 2, 2, 2, 2, 2, 2, 2, 2 }, { 3, 3, 3, 3, 3, 3, 3, 3 },
                                                                      { 4, 4, 4, 4, 4, 4, 4, 4 }, { 5, 5, 5, 5, 5, 5, 5, 5 },
                                                                      { 6, 6, 6, 6, 6, 6, 6, 6 }, { 7, 7, 7, 7, 7, 7, 7, 7 } };
    const __m256i ringLength = _mm256_set1_epi32 (r.length);
    const __m256i lastIndex = _mm256_set1_epi32 (r.length - 1);
    __m256 sumLeft = _mm256_setzero_ps(), sumRight = _mm256_setzero_ps();
    for (int j = 0; j < kernelSize; ++j)
    {
        __m256i index = _mm256_add_epi32 (first, _mm256_load_si256 ((const __m256i*) tapOffsets[j]));
        if constexpr (wrap) // the guard band at the end of the ring
            index = _mm256_sub_epi32 (index, _mm256_and_si256 (_mm256_cmpgt_epi32 (index, lastIndex), ringLength));

        sumLeft = _mm256_add_ps (sumLeft, _mm256_mul_ps (weights[j], _mm256_i32gather_ps (r.left, index, 4)));
        if constexpr (stereo)
            sumRight = _mm256_add_ps (sumRight, _mm256_mul_ps (weights[j], _mm256_i32gather_ps (r.right, index, 4)));
    }

    _mm256_storeu_ps (r.outLeft + i, _mm256_mul_ps (sumLeft, norm));
    if constexpr (stereo)
        _mm256_storeu_ps (r.outRight + i, _mm256_mul_ps (sumRight, norm));
}

// Table indices of the two halves of a tap's distance, the sinc's at the kernel's scale and the
// window's, with D = d x resolution: scale x D and D truncated.
struct TapIndices
{
    __m256i sinc, window;
};

// The weights of the eight taps of eight output samples, one sample per lane, from the left and
// right distances dl, dr (times the table resolution) and kernel scales of each lane; returns the
// norms (1 / weight sum, divided in double and rounded to float; 0 where the sum is not positive).
//
// A tap at distance d = dl + t reads the sinc table at scale x d x resolution and the window at
// d / taps x window length, both d x resolution scaled by powers of two. Scaling by a power of two
// commutes with rounding, so with D = d x resolution, formed as dl x resolution + t x resolution,
// the indices are those of the plain arithmetic to the bit: scale x D and D. (Where scale x d is
// too small to round the same way, both indices are 0.)
//
// wholeDistances: every position of the group lies at least exactFrom from 0. Its fraction then
// has no bits below 2^-41, so dl + t is exact and the window index of tap t is the one of dl
// plus t x resolution, an integer addition.
template <bool wholeDistances>
__attribute__ ((target ("avx2"))) inline __m256 weighTaps (__m256d dlLow, __m256d dlHigh, __m256d drLow, __m256d drHigh,
                                                           __m256d scaleLow, __m256d scaleHigh, __m256* weights) noexcept
{
    const __m256d resolution = _mm256_set1_pd ((double) Shapes::SINC_BUFFER_RESOLUTION);
    const float* sinc = Shapes::sincBuffer.data();
    const float* window = Shapes::blackmanHarrisBuffer.data();
    static_assert (Shapes::BLACKMAN_HARRIS_BUFFER_LENGTH == Shapes::SINC_BUFFER_LENGTH * Shapes::SINC_BUFFER_RESOLUTION,
                   "both tables are indexed by the distance in units of 1 / resolution");

    const __m256d dlScaledLow = _mm256_mul_pd (dlLow, resolution), dlScaledHigh = _mm256_mul_pd (dlHigh, resolution);
    const __m256d drScaledLow = _mm256_mul_pd (drLow, resolution), drScaledHigh = _mm256_mul_pd (drHigh, resolution);
    __m256i leftWindow = _mm256_setzero_si256(), rightWindow = _mm256_setzero_si256();
    if constexpr (wholeDistances)
    {
        leftWindow = indices (dlScaledLow, dlScaledHigh);
        rightWindow = indices (drScaledLow, drScaledHigh);
    }

    __m256 weightSum = _mm256_setzero_ps();
    for (int j = 0; j < kernelSize; ++j)
    {
        const bool leftTap = j < taps;
        const int t = leftTap ? taps - 1 - j : j - taps;
        const __m256d offset = _mm256_set1_pd ((double) (t * Shapes::SINC_BUFFER_RESOLUTION));
        const __m256d dLow = _mm256_add_pd (leftTap ? dlScaledLow : drScaledLow, offset);
        const __m256d dHigh = _mm256_add_pd (leftTap ? dlScaledHigh : drScaledHigh, offset);

        const __m256i sincIndex = indices (_mm256_mul_pd (scaleLow, dLow), _mm256_mul_pd (scaleHigh, dHigh));
        __m256i windowIndex;
        if constexpr (wholeDistances)
            windowIndex = _mm256_add_epi32 (leftTap ? leftWindow : rightWindow, _mm256_set1_epi32 (t * Shapes::SINC_BUFFER_RESOLUTION));
        else
            windowIndex = indices (dLow, dHigh);

        weights[j] = _mm256_mul_ps (_mm256_i32gather_ps (sinc, sincIndex, 4), _mm256_i32gather_ps (window, windowIndex, 4));
        weightSum = _mm256_add_ps (weightSum, weights[j]);
    }

    const __m256d one = _mm256_set1_pd (1.0);
    const __m128 normLow = _mm256_cvtpd_ps (_mm256_div_pd (one, _mm256_cvtps_pd (_mm256_castps256_ps128 (weightSum))));
    const __m128 normHigh = _mm256_cvtpd_ps (_mm256_div_pd (one, _mm256_cvtps_pd (_mm256_extractf128_ps (weightSum, 1))));
    return _mm256_and_ps (_mm256_insertf128_ps (_mm256_castps128_ps256 (normLow), normHigh, 1),
                          _mm256_cmp_ps (weightSum, _mm256_setzero_ps(), _CMP_GT_OQ));
}

template <bool wrap>
__attribute__ ((target ("avx2"))) inline void sumTapsOf (const SincRead& r, __m256i first, const __m256* weights, __m256 norm,
                                                        int i) noexcept
{
    if (r.outRight != nullptr)
        sumTaps<true, wrap> (r, first, weights, norm, i);
    else
        sumTaps<false, wrap> (r, first, weights, norm, i);
}

// min (speed, 1 / speed) of four moves, which is 0 for a speed of 0: kernelScale in four lanes.
__attribute__ ((target ("avx2"))) inline __m256d kernelScales (__m256d moves) noexcept
{
    const __m256d speed = _mm256_andnot_pd (_mm256_set1_pd (-0.0), moves);
    return _mm256_min_pd (_mm256_div_pd (_mm256_set1_pd (1.0), speed), speed);
}

// Positions from which a fraction has no bits below 2^-41 (the ulp of 2048).
constexpr double exactFrom = 2048.0;
// Samples whose positions are made ahead of their reads.
constexpr int pathLength = 256;

// The moves and positions of the next count samples, one after another as readPlain takes
// them: at[k] is where sample k reads, and position ends after the last move. moves has room
// for count rounded up to four.
__attribute__ ((target ("avx2"))) void walk (Motion& m, double& position, double* at, double* moves, int count) noexcept
{
    if (m.isConstant())
    {
        std::fill (moves, moves + count, m.getConstantMove());
    }
    else
    {
        m.nextPowers (moves, count);
        const int whole = (count + 3) / 4 * 4;
        std::fill (moves + count, moves + whole, 0.0);
        const __m256d readRate = _mm256_set1_pd (m.getReadRate());
        for (int k = 0; k < whole; k += 4)
            _mm256_store_pd (moves + k, finishSteps (_mm256_mul_pd (_mm256_load_pd (moves + k), readRate), m));
    }

    double p = position;
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k)
    {
        at[k] = p;
        p += moves[k];
    }
    position = p;
}

// One group of eight samples from their positions and moves, for any positions: each lane takes
// its fraction, kernel scale and first tap as readPlain does, keeping the weights' distances of
// the sample before where the key says so.
__attribute__ ((target ("avx2"))) void readGroupAnywhere (SincRead& r, WeightKey& key, __m256d& furthest, const double* at,
                                                          const double* moves, int i) noexcept
{
    constexpr int lanes = 8;
    alignas (32) double dl[lanes], dr[lanes], scale[lanes];
    alignas (32) int32_t base[lanes];

    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d signBit = _mm256_set1_pd (-0.0);
    const __m256d firstTap = _mm256_set1_pd ((double) (taps - 1));
    const __m256d ringEnd = _mm256_set1_pd ((double) r.length);
    const __m256i lastFullKernel = _mm256_set1_epi32 (r.length - kernelSize);

    const __m256d pLow = _mm256_load_pd (at), pHigh = _mm256_load_pd (at + 4);
    const __m256d moveLow = _mm256_load_pd (moves), moveHigh = _mm256_load_pd (moves + 4);
    const __m256d k0Low = _mm256_floor_pd (pLow), k0High = _mm256_floor_pd (pHigh);
    furthest = _mm256_max_pd (furthest, _mm256_max_pd (k0Low, k0High));

    __m256d dlLow, dlHigh, drLow, drHigh, scaleLow, scaleHigh;
    const bool nearZero = _mm256_movemask_pd (_mm256_or_pd (_mm256_cmp_pd (_mm256_andnot_pd (signBit, pLow), one, _CMP_LT_OQ),
                                                             _mm256_cmp_pd (_mm256_andnot_pd (signBit, pHigh), one, _CMP_LT_OQ)))
                       != 0;
    if (key.regular && ! nearZero)
    {
        // Every right-hand distance is exactly 1 - dl, so a sample that would keep the
        // weights of the sample before has the very same distances of its own.
        dlLow = _mm256_sub_pd (pLow, k0Low);
        dlHigh = _mm256_sub_pd (pHigh, k0High);
        drLow = _mm256_sub_pd (_mm256_add_pd (k0Low, one), pLow);
        drHigh = _mm256_sub_pd (_mm256_add_pd (k0High, one), pHigh);
        scaleLow = kernelScales (moveLow);
        scaleHigh = kernelScales (moveHigh);

        _mm256_store_pd (dl, dlHigh);
        _mm256_store_pd (dr, drHigh);
        _mm256_store_pd (scale, scaleHigh);
        key.dl = dl[3];
        key.dr = dr[3];
        key.scale = scale[3];
    }
    else
    {
        for (int l = 0; l < lanes; ++l)
        {
            const double k0 = std::floor (at[l]);
            key.update (at[l], k0, at[l] - k0, kernelScale (moves[l]));
            dl[l] = key.dl;
            dr[l] = key.dr;
            scale[l] = key.scale;
        }
        dlLow = _mm256_load_pd (dl);
        dlHigh = _mm256_load_pd (dl + 4);
        drLow = _mm256_load_pd (dr);
        drHigh = _mm256_load_pd (dr + 4);
        scaleLow = _mm256_load_pd (scale);
        scaleHigh = _mm256_load_pd (scale + 4);
    }

    // The first taps, wrapped into the ring one by one only when one lies outside it.
    const __m256d firstLow = _mm256_sub_pd (k0Low, firstTap), firstHigh = _mm256_sub_pd (k0High, firstTap);
    const __m256d zero = _mm256_setzero_pd();
    const bool inside = _mm256_movemask_pd (_mm256_and_pd (_mm256_and_pd (_mm256_cmp_pd (firstLow, zero, _CMP_GE_OQ),
                                                                          _mm256_cmp_pd (firstLow, ringEnd, _CMP_LT_OQ)),
                                                           _mm256_and_pd (_mm256_cmp_pd (firstHigh, zero, _CMP_GE_OQ),
                                                                          _mm256_cmp_pd (firstHigh, ringEnd, _CMP_LT_OQ))))
                     == 0xf;
    __m256i first;
    if (inside)
    {
        first = indices (firstLow, firstHigh);
    }
    else
    {
        for (int l = 0; l < lanes; ++l)
            base[l] = wrapIndex ((int64_t) std::floor (at[l]) - (taps - 1), r.length);
        first = _mm256_load_si256 ((const __m256i*) base);
    }
    const bool nearEnd = _mm256_movemask_epi8 (_mm256_cmpgt_epi32 (first, lastFullKernel)) != 0;

    __m256 weights[kernelSize];
    const __m256 norm = weighTaps<false> (dlLow, dlHigh, drLow, drHigh, scaleLow, scaleHigh, weights);
    if (nearEnd) sumTapsOf<true> (r, first, weights, norm, i);
    else         sumTapsOf<false> (r, first, weights, norm, i);
}

// One group of eight samples whose positions all lie at least exactFrom from 0 and whose taps all
// lie in the ring, the weights' key regular before them: each lane's distances are its own
// (as readGroupAnywhere's regular case), its first tap needs no wrapping, and the window
// indices follow from the fraction's.
template <bool wrap>
__attribute__ ((target ("avx2"))) inline void readGroupInside (SincRead& r, const double* at, const double* moves,
                                                               __m256d constantScale, bool constant, int i) noexcept
{
    const __m256d one = _mm256_set1_pd (1.0);
    const __m256d firstTap = _mm256_set1_pd ((double) (taps - 1));

    const __m256d pLow = _mm256_loadu_pd (at), pHigh = _mm256_loadu_pd (at + 4);
    const __m256d k0Low = _mm256_floor_pd (pLow), k0High = _mm256_floor_pd (pHigh);
    const __m256d dlLow = _mm256_sub_pd (pLow, k0Low), dlHigh = _mm256_sub_pd (pHigh, k0High);
    const __m256d drLow = _mm256_sub_pd (_mm256_add_pd (k0Low, one), pLow);
    const __m256d drHigh = _mm256_sub_pd (_mm256_add_pd (k0High, one), pHigh);
    const __m256d scaleLow = constant ? constantScale : kernelScales (_mm256_loadu_pd (moves));
    const __m256d scaleHigh = constant ? constantScale : kernelScales (_mm256_loadu_pd (moves + 4));
    const __m256i first = indices (_mm256_sub_pd (k0Low, firstTap), _mm256_sub_pd (k0High, firstTap));

    __m256 weights[kernelSize];
    const __m256 norm = weighTaps<true> (dlLow, dlHigh, drLow, drHigh, scaleLow, scaleHigh, weights);
    sumTapsOf<wrap> (r, first, weights, norm, i);
}

// Eight output samples at a time, one per lane: the positions advance one after another as in
// readPlain, a stretch at a time, then every lane takes its fraction, kernel scale and first tap,
// makes its weights from the tables and sums its taps in readPlain's order, so each sample comes
// out to the bit as readPlain's. A last stretch that is no multiple of eight ends with its last
// eight samples again where every lane is on its own (their outputs come out the same), and
// otherwise with its last samples one at a time. Returns how many samples it read: all of them,
// or none for fewer than eight.
__attribute__ ((target ("avx2"))) int readGroupsAvx2 (SincRead& r, Motion& motion, int n) noexcept
{
    constexpr int lanes = 8;
    alignas (32) double at[pathLength], moves[pathLength + 4];

    // Kept in registers across the groups, handed back at the end.
    Motion m = motion;
    double position = r.position;
    WeightKey key = r.key;
    __m256d furthest = _mm256_set1_pd (r.furthest);

    int i = 0;
    while (n - i >= lanes)
    {
        const int count = std::min (pathLength, n - i);
        const int groups = count / lanes * lanes;
        walk (m, position, at, moves, count);

        // Every move of a read goes the same way (or nowhere), so the positions run from the
        // first to the last; taken over all of them all the same, the test needs no such
        // reasoning. The last four overlap the ones before where count is no multiple of four.
        __m256d lowest = _mm256_load_pd (at), highest = lowest;
#pragma GCC unroll 2
        for (int k = 4; k < count; k += 4)
        {
            const __m256d p = _mm256_loadu_pd (at + std::min (k, count - 4));
            lowest = _mm256_min_pd (lowest, p);
            highest = _mm256_max_pd (highest, p);
        }
        alignas (32) double lo[4], hi[4];
        _mm256_store_pd (lo, lowest);
        _mm256_store_pd (hi, highest);
        const double low = std::min (std::min (lo[0], lo[1]), std::min (lo[2], lo[3]));
        const double high = std::max (std::max (hi[0], hi[1]), std::max (hi[2], hi[3]));
        const double firstLow = std::floor (low) - (taps - 1), firstHigh = std::floor (high) - (taps - 1);

        if (key.regular && (low >= exactFrom || high <= -exactFrom) && firstLow >= 0.0 && firstHigh < r.length)
        {
            const bool constant = m.isConstant();
            const __m256d constantScale = _mm256_set1_pd (kernelScale (moves[0]));
            const bool nearEnd = firstHigh > r.length - kernelSize;
            for (int g = 0; g < count; g += lanes)
            {
                const int from = std::min (g, count - lanes);
                if (nearEnd) readGroupInside<true> (r, at + from, moves + from, constantScale, constant, i + from);
                else         readGroupInside<false> (r, at + from, moves + from, constantScale, constant, i + from);
            }

            furthest = _mm256_max_pd (furthest, _mm256_set1_pd (std::floor (high)));
            const double last = at[count - 1];
            const double k0 = std::floor (last);
            key.dl = last - k0;
            key.dr = k0 + 1.0 - last;
            key.scale = kernelScale (moves[count - 1]);
        }
        else
        {
            for (int g = 0; g < groups; g += lanes)
                readGroupAnywhere (r, key, furthest, at + g, moves + g, i + g);

            if (groups < count)
            {
                // The key carries from each sample to the next: the rest one at a time, from the
                // moves already made.
                alignas (32) double furthestLanes[4];
                _mm256_store_pd (furthestLanes, furthest);
                r.furthest = std::max (std::max (furthestLanes[0], furthestLanes[1]), std::max (furthestLanes[2], furthestLanes[3]));
                r.position = at[groups];
                r.key = key;
                const double* move = moves + groups;
                readPlainMoving (r, [&move] { return *move++; }, i + groups, i + count);
                furthest = _mm256_set1_pd (r.furthest);
                key = r.key;
            }
        }
        i += count;
    }

    alignas (32) double furthestLanes[4];
    _mm256_store_pd (furthestLanes, furthest);
    r.furthest = std::max (std::max (furthestLanes[0], furthestLanes[1]), std::max (furthestLanes[2], furthestLanes[3]));
    r.position = position;
    r.key = key;
    motion = m;
    return i;
}

// Decided when the library loads, never on the audio thread.
const bool machineHasAvx2 = CpuFeatures::hasAvx2();

// Outputs i .. i + 7 of filterForwardPlain, each summed in the same order.
__attribute__ ((target ("avx2"))) inline void filterEightAvx2 (const float* __restrict x, const __m256* w, __m256 scale, int i,
                                                               float* __restrict out) noexcept
{
    __m256 sum = _mm256_mul_ps (w[0], _mm256_loadu_ps (x + i));
    for (int j = 1; j < kernelSize; ++j)
        sum = _mm256_add_ps (sum, _mm256_mul_ps (w[j], _mm256_loadu_ps (x + i + j)));
    _mm256_storeu_ps (out + i, _mm256_mul_ps (sum, scale));
}

// filterForwardPlain eight outputs at a time, each summed in the same order.
__attribute__ ((target ("avx2"))) void filterForwardAvx2 (const float* __restrict x, const float* __restrict weights, float norm,
                                                          int n, float* __restrict out) noexcept
{
    __m256 w[kernelSize];
    for (int j = 0; j < kernelSize; ++j)
        w[j] = _mm256_set1_ps (weights[j]);
    const __m256 scale = _mm256_set1_ps (norm);

    if (n < 8)
        return filterForwardPlain (x, weights, norm, 0, n, out);

    int i = 0;
    for (; i + 8 <= n; i += 8)
        filterEightAvx2 (x, w, scale, i, out);
    // The last eight again where n is no multiple of eight: the outputs made twice come out the
    // same, and nothing past out[n - 1] or x[n - 1 + kernel] is touched.
    if (i < n)
        filterEightAvx2 (x, w, scale, n - 8, out);
}
#endif

// The filter a read at exactly the input's speed forwards is.
void filterForward (const float* x, const float* weights, float norm, int n, float* out) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (machineHasAvx2)
        return filterForwardAvx2 (x, weights, norm, n, out);
#endif
    filterForwardPlain (x, weights, norm, 0, n, out);
}
}

CircularBuffer::CircularBuffer (TimeInfo& info, MPF& limiterPreGain, MPF& limiterThreshold)
    : timeInfo (&info),
      safetyHighpass (info),
      limiter (info, &limiterPreGain, &limiterThreshold)
{
    // The rings wait for the rate prepare() gives: a ring made here at a guessed rate would be
    // thrown away at once, and a host may load many instances it never plays.
}

int CircularBuffer::lengthForSampleRate (int sampleRate) noexcept
{
    const int rate = std::clamp (sampleRate, 8000, 384000);
    return (int) std::lround (historySeconds * rate);
}

int CircularBuffer::maxLagsFor (int sampleRate) noexcept
{
    return (int) (float) (std::clamp (sampleRate, 8000, 384000) * 1024.0 / 44100.0);
}

void CircularBuffer::prepare (int sampleRate)
{
    const int newLength = lengthForSampleRate (sampleRate);

    if (newLength != length)
    {
        // Zeroed by the allocator: the pages of a large block stay unmapped until audio writes
        // them, so an instance costs its history only as far as the history has been filled.
        // Both rings are released before either is made again, so a change of rate never holds
        // the old and the new history at once.
        liveBuffer.setSize (0, 0);
        feedbackBuffer.setSize (0, 0);
        liveBuffer.setSize (2, newLength, false, true);
        feedbackBuffer.setSize (2, newLength, false, true);
        length = newLength;
        liveWritten = feedbackWritten = 0;
        resetAnalysisState();
    }

    search.prepare (maxChunk, maxLagsFor (sampleRate));
    ++historyVersion;

    const int rate = std::clamp (sampleRate, 8000, 384000);
    const int glideSamples = std::max (1, (int) std::lround (glideSeconds * rate));
    inputBalance.reset (glideSamples);
    feedbackGain.reset (glideSamples);
    // Audio starts (again) from here: the first chunk takes its balance, gain, delay and the
    // limiter's pre-gain and ceiling as they are then, not by a glide from before.
    balanceTaken = feedbackTaken = false;
    limiter.prepare (maxChunk);
    fadeSamples = (int) std::lround (delayFadeSeconds * rate);
    returnFadeSamples = returnFadeDone = std::max (1, (int) std::lround (returnFadeSeconds * rate));
}

int CircularBuffer::ringIndex (int64_t index) const noexcept
{
    return wrapIndex (index, length);
}

double CircularBuffer::wrapPosition (double position) const noexcept
{
    return wrapInto (position, (double) length);
}

double CircularBuffer::wrapInto (double position, double ringLength) noexcept
{
    if (! (ringLength > 0.0))
        return 0.0;

    // fmod is exact; only a negative remainder needs the length added, and that sum may round
    // up to the length itself.
    double wrapped = std::fmod (position, ringLength);
    if (wrapped < 0.0)
        wrapped += ringLength;
    return wrapped < ringLength ? wrapped : 0.0;
}

void CircularBuffer::noteFurthestTap (double furthestTap) noexcept
{
    if (length <= 0 || ! usablePosition (furthestTap))
        return;

    // How far the tap lies past the last written sample, measured the short way round.
    const double l = length;
    double ahead = wrapInto (furthestTap - (writeIndex - 1), l);
    if (ahead > l / 2)
        ahead -= l;
    if (ahead > 0.0)
        ++readsAheadOfInput;
}

void CircularBuffer::feed (const juce::AudioBuffer<float>& input, float balance)
{
    liveBufferStartIndex = writeIndex;
    chunkStartSample = samplesFed;
    ++historyVersion;

    const int n = input.getNumSamples();
    if (n <= 0 || input.getNumChannels() == 0 || length <= 0)
        return;

    if (! (balance > 0.0f)) balance = std::isnan (balance) ? 0.5f : 0.0f;
    if (balance > 1.0f) balance = 1.0f;

    if (! balanceTaken)
        inputBalance.setCurrentAndTarget (balance);
    else
        inputBalance.setTarget (balance);
    balanceTaken = true;

    const float* inLeft = input.getReadPointer (0);
    const float* inRight = input.getNumChannels() > 1 ? input.getReadPointer (1) : inLeft;
    float* liveLeft = liveBuffer.getWritePointer (0);
    float* liveRight = liveBuffer.getWritePointer (1);
    float* feedbackLeft = feedbackBuffer.getWritePointer (0);
    float* feedbackRight = feedbackBuffer.getWritePointer (1);

    // Once every feedback write has been heard the feedback ring is silent, and the input goes
    // in alone: no sum with zeros, and no pages of the feedback ring touched.
    const bool feedbackDue = samplesFed < feedbackHeardBy;

    // The input goes in runs that end at the ring's end; fill (w, done, run) writes one run
    // (input samples done .. done + run - 1 to ring index w on).
    const auto write = [&] (auto&& fill)
    {
        int w = writeIndex;
        for (int done = 0; done < n;)
        {
            const int run = std::min (n - done, length - w);
            fill (w, done, run);

            if (feedbackDue)
            {
                // Consumed: the next lap must not hear this feedback again.
                std::memset (feedbackLeft + w, 0, sizeof (float) * (size_t) run);
                std::memset (feedbackRight + w, 0, sizeof (float) * (size_t) run);
            }

            done += run;
            w += run;
            liveWritten = std::max (liveWritten, w);
            if (w == length)
                w = 0;
        }
        writeIndex = w;
    };

    if (! inputBalance.isMoving() && returnFadeDone >= returnFadeSamples)
    {
        // Settled gains: the same products and sums, a whole run of each channel at a time.
        const float b = inputBalance.getCurrentValue();
        const float c = std::cos (b * 1.570796327f), s = std::sin (b * 1.570796327f);
        write ([&] (int w, int done, int run)
               {
                   FiniteSamples::copyScaled (liveLeft + w, inLeft + done, c, run);
                   FiniteSamples::copyScaled (liveRight + w, inRight + done, s, run);
                   if (feedbackDue)
                   {
                       juce::FloatVectorOperations::add (liveLeft + w, feedbackLeft + w, run);
                       juce::FloatVectorOperations::add (liveRight + w, feedbackRight + w, run);
                   }
               });
    }
    else
    {
        write ([&] (int w, int done, int run)
               {
                   for (int j = 0; j < run; ++j)
                   {
                       const float b = inputBalance.next();
                       float c = std::cos (b * 1.570796327f), s = std::sin (b * 1.570796327f);
                       if (returnFadeDone < returnFadeSamples)
                       {
                           // Raised cosine: no step at either end of the fade.
                           const double x = ((double) returnFadeDone++ + 0.5) / (double) returnFadeSamples;
                           const auto fade = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * x));
                           c *= fade;
                           s *= fade;
                       }
                       const float l = inLeft[done + j];
                       const float r = inRight[done + j];
                       const float inL = std::isfinite (l) ? l * c : 0.0f;
                       const float inR = std::isfinite (r) ? r * s : 0.0f;
                       liveLeft[w + j] = feedbackDue ? inL + feedbackLeft[w + j] : inL;
                       liveRight[w + j] = feedbackDue ? inR + feedbackRight[w + j] : inR;
                   }
               });
    }

    samplesFed += n;
}

double CircularBuffer::takeLimiterPreGain() noexcept
{
    const double factor = limiter.takePreGainForNextRender();
    if (factor != 1.0)
    {
        dcOffsetRemoval.scaleState (factor);
        safetyHighpass.scaleState (factor);
    }
    return factor;
}

void CircularBuffer::delayFeed (juce::AudioBuffer<float>& grainSum, int delaySamples, double feedback)
{
    dcOffsetRemoval.render (grainSum);
    safetyHighpass.render (grainSum);
    limiter.render (grainSum);

    const int n = grainSum.getNumSamples();
    if (n <= 0 || grainSum.getNumChannels() == 0 || length <= 0)
        return;

    const float goal = clampFeedback (feedback);
    wantedDelay = std::clamp (delaySamples, 0, length);

    if (! feedbackTaken)
    {
        feedbackGain.setCurrentAndTarget (goal);
        tapDelay = wantedDelay;
        fadeLeft = 0;
        feedbackTaken = true;
    }
    else
    {
        feedbackGain.setTarget (goal);
    }

    if (! feedbackGain.isMoving() && feedbackGain.getCurrentValue() == 0.0f)
    {
        // Silence onto the ring adds nothing: the next write starts at the delay asked for.
        tapDelay = wantedDelay;
        fadeLeft = 0;
        return;
    }

    const float* sumLeft = grainSum.getReadPointer (0);
    const float* sumRight = grainSum.getNumChannels() > 1 ? grainSum.getReadPointer (1) : sumLeft;
    float* feedbackLeft = feedbackBuffer.getWritePointer (0);
    float* feedbackRight = feedbackBuffer.getWritePointer (1);

    if (! feedbackGain.isMoving() && fadeLeft == 0 && wantedDelay == tapDelay)
    {
        const int delay = writeDelay (tapDelay, n);
        int k = ringIndex ((int64_t) liveBufferStartIndex + delay);
        if (k + n > length)
            feedbackWritten = length;
        else
            feedbackWritten = std::max (feedbackWritten, k + n);

        const float g = feedbackGain.getCurrentValue();
        for (int i = 0; i < n; ++i)
        {
            const float l = sumLeft[i], r = sumRight[i];
            feedbackLeft[k] += std::isfinite (r) ? r * g : 0.0f;
            feedbackRight[k] += std::isfinite (l) ? l * g : 0.0f;
            if (++k == length)
                k = 0;
        }

        // The input reaches the last of these samples delay + n - 1 samples after this chunk began.
        feedbackHeardBy = std::max (feedbackHeardBy, chunkStartSample + delay + n);
        return;
    }

    // Gliding or crossfading: sample by sample, each tap at its share of the fade.
    int furthest = 0;
    const auto add = [&] (int delay, int i, float l, float r, float g)
    {
        const int d = writeDelay (delay, n);
        furthest = std::max (furthest, d);
        const int k = ringIndex ((int64_t) liveBufferStartIndex + d + i);
        feedbackLeft[k] += r * g;
        feedbackRight[k] += l * g;
        feedbackWritten = std::max (feedbackWritten, k + 1);
    };

    for (int i = 0; i < n; ++i)
    {
        if (fadeLeft == 0 && wantedDelay != tapDelay)
        {
            fadingFrom = tapDelay;
            tapDelay = wantedDelay;
            fadeLeft = std::max (1, fadeSamples);
        }
        const float g = feedbackGain.next();

        const float l = std::isfinite (sumLeft[i]) ? sumLeft[i] : 0.0f;
        const float r = std::isfinite (sumRight[i]) ? sumRight[i] : 0.0f;
        if (fadeLeft > 0)
        {
            --fadeLeft;
            const float incoming = 1.0f - (float) fadeLeft / (float) std::max (1, fadeSamples);
            add (tapDelay, i, l, r, g * incoming);
            add (fadingFrom, i, l, r, g * (1.0f - incoming));
        }
        else
        {
            add (tapDelay, i, l, r, g);
        }
    }

    feedbackHeardBy = std::max (feedbackHeardBy, chunkStartSample + furthest + n);
}

bool CircularBuffer::isSilentAt (int64_t index) const noexcept
{
    if (length <= 0)
        return true;

    const int i = ringIndex (index);
    return std::abs (liveBuffer.getSample (0, i)) <= silenceThreshold
        && std::abs (liveBuffer.getSample (1, i)) <= silenceThreshold;
}

bool CircularBuffer::isSilentRange (int64_t first, int64_t count) const noexcept
{
    if (count <= 0 || length <= 0)
        return true;

    const float* left = liveBuffer.getReadPointer (0);
    const float* right = liveBuffer.getReadPointer (1);
    int start = ringIndex (first);
    int64_t remaining = std::min<int64_t> (count, length);

    while (remaining > 0)
    {
        const int run = (int) std::min<int64_t> (remaining, length - start);

        // Blocks of 64 without an early exit inside, so the inner loop vectorises.
        for (int i = 0; i < run; i += 64)
        {
            const int m = std::min (64, run - i);
            float peak = 0.0f;
            for (int j = 0; j < m; ++j)
                peak = std::max (peak, std::max (std::abs (left[start + i + j]), std::abs (right[start + i + j])));
            if (peak > silenceThreshold)
                return false;
        }

        remaining -= run;
        start = 0;
    }

    return true;
}

bool CircularBuffer::isReadEmptySinc (double& position, double pitchStart, double readRate, bool reverse,
                                      double pitchSlope, int numSamples) const
{
    if (! usablePosition (position))
        return true;

    if (! isSilentAt ((int64_t) std::floor (position)))
        return false;

    if (numSamples <= 0)
        return true;

    Motion motion (pitchStart, pitchSlope, readRate, reverse, length);
    double last = position, final = position;
    for (int i = 0; i < numSamples; ++i)
    {
        last = final;
        final += motion.next();
    }

    const auto lo = (int64_t) std::floor (std::min (position, last) - taps);
    const auto hi = (int64_t) std::floor (std::max (position, last) + taps);

    if (! isSilentAt (lo) || ! isSilentAt (hi))
        return false;

    if (hi - lo >= (int64_t) length - 1)
    {
        if (! isSilentRange (0, length))
            return false;
    }
    else if (hi - lo >= 2 && ! isSilentRange (lo + 1, hi - lo - 1))
    {
        return false;
    }

    position = final;
    return true;
}

double CircularBuffer::readSinc (juce::AudioBuffer<float>& out, double position, double pitchStart, double readRate,
                                 bool reverse, double pitchSlope)
{
    const int n = out.getNumSamples();

    if (isReadEmptySinc (position, pitchStart, readRate, reverse, pitchSlope, n) || out.getNumChannels() == 0)
    {
        out.clear();
        return position;
    }

    Motion motion (pitchStart, pitchSlope, readRate, reverse, length);
    const float* left = liveBuffer.getReadPointer (0);
    const float* right = liveBuffer.getReadPointer (1);
    float* outLeft = out.getWritePointer (0);
    float* outRight = out.getNumChannels() > 1 ? out.getWritePointer (1) : nullptr;

    // At exactly the input's speed forwards the fraction, and so the weights, never change and
    // sample i reads the eight samples from base + i: a filter over the ring that runs across
    // output samples in vector registers. The taps are summed in the same order as below.
    if (motion.isConstant() && motion.getConstantMove() == 1.0)
    {
        const double k0 = std::floor (position);
        const int base = ringIndex ((int64_t) k0 - (taps - 1));

        if (base <= length - kernelSize - n)
        {
            float weights[kernelSize];
            const float norm = makeWeights (position - k0, k0 + 1.0 - position, 1.0, weights);

            filterForward (left + base, weights, norm, n, outLeft);
            if (outRight != nullptr)
                filterForward (right + base, weights, norm, n, outRight);

            noteFurthestTap (k0 + (n - 1) + taps);
            return position + n;
        }
    }

    SincRead read { left, right, length, outLeft, outRight, position, -std::numeric_limits<double>::infinity(), {} };
    int done = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    if (machineHasAvx2)
        done = readGroupsAvx2 (read, motion, n);
#endif
    readPlain (read, motion, done, n);

    noteFurthestTap (read.furthest + taps);
    return read.position;
}

void CircularBuffer::copyRing (const float* ring, int64_t first, int count, float* destination) const noexcept
{
    int start = ringIndex (first);
    while (count > 0)
    {
        const int run = std::min (count, length - start);
        std::memcpy (destination, ring + start, sizeof (float) * (size_t) run);
        destination += run;
        count -= run;
        start = 0;
    }
}

double CircularBuffer::correlatedPositionSolve (ModulatorsState& state, double position, double pitch, double time,
                                                double grainLength, double quality, bool useBest)
{
    if (! usablePosition (position) || state.voiceIndex < 0 || state.voiceIndex >= numVoices || length <= 0)
        return position;

    double result = wrapPosition (position);
    auto& cache = correlationCaches[(size_t) state.voiceIndex];
    const double rate = std::exp2 (pitch);

    const auto remember = [&]
    {
        cache = { result, std::isfinite (rate) ? rate : 1.0, time };
        return result;
    };

    if (cache.lastPosition < 0.0)
        return remember();

    // Where the voice's previous grain is reading now.
    const double predictedPosition = std::floor (cache.lastPosition + (time - cache.lastTime) * cache.lastRate);
    if (! usablePosition (predictedPosition))
        return remember();

    const int window = ! (grainLength * 0.5 >= 16.0) ? 16 : (int) std::min ((double) maxChunk, grainLength * 0.5);
    const double range = (double) (int) (float) (timeInfo->sampleRate * 1024.0 / 44100.0) * quality;
    const int lags = range > 0.0 ? (int) std::min (range, (double) search.getMaxLags()) : 0; // NaN gives no search
    const auto start = (int64_t) result;

    // Voices whose grains start together often ask the same question of the same history.
    const SearchKey key { historyVersion, (int64_t) predictedPosition, start, window, lags, useBest };
    for (const auto& recent : recentSearches)
        if (recent.key == key)
        {
            result = wrapPosition (result - recent.lag);
            return remember();
        }

    float* reference = search.reference();
    copyRing (liveBuffer.getReadPointer (0), (int64_t) predictedPosition - window, window, reference);

    const float referenceEnergy = dot (reference, reference, window);
    if (referenceEnergy <= 1e-4f || lags <= 0)
        return remember();

    // Every candidate window lies in one contiguous copy: lag j's window starts lags - 1 - j
    // samples into it, so the search never wraps an index.
    copyRing (liveBuffer.getReadPointer (0), start - (lags - 1) - window, window + lags - 1, search.candidates());
    // A grain that carries on where the previous one reads finds the reference itself among
    // the candidates, at the lag that ends at the predicted position: the best match to rank
    // first. Looking for the least similar lag, it would bound nothing.
    auto likelyLag = (start - (int64_t) predictedPosition) % length;
    if (likelyLag < 0)
        likelyLag += length;
    const int lag = search.findLag (window, lags, referenceEnergy, useBest, useBest && likelyLag < lags ? (int) likelyLag : -1);

    recentSearches[(size_t) nextRecentSearch] = { key, lag };
    nextRecentSearch = (nextRecentSearch + 1) % (int) recentSearches.size();

    result = wrapPosition (result - lag);
    return remember();
}

void CircularBuffer::resetAnalysisState() noexcept
{
    writeIndex = 0;
    liveBufferStartIndex = 0;
    samplesFed = chunkStartSample = 0;
    // With the write position back at 0, whatever feedback the ring holds is heard within its
    // written length.
    feedbackHeardBy = feedbackWritten;
    // Nothing sounds from before: the next chunk takes its balance, gain and delay at once.
    balanceTaken = feedbackTaken = false;
    dcOffsetRemoval.reset();
    safetyHighpass.reset();
    limiter.reset();
    correlationCaches.fill ({});
    ++historyVersion;
}

void CircularBuffer::restart() noexcept
{
    resetAnalysisState();
    clearRange (0, getWrittenLength());
    tapDelay = fadingFrom = wantedDelay = fadeLeft = 0;
    returnFadeDone = returnFadeSamples;
    limiter.prepare (maxChunk);
}

void CircularBuffer::clearRange (int start, int count) noexcept
{
    const auto first = std::max<int64_t> (0, start);
    const auto end = std::min<int64_t> (length, (int64_t) start + std::max (0, count));
    if (end <= first)
        return;

    ++historyVersion;
    // Past what has been written a ring still holds the allocator's zeros: clearing there
    // would only make its pages resident.
    const auto clearRing = [first, end] (juce::AudioBuffer<float>& ring, int& written)
    {
        const auto stop = std::min<int64_t> (end, written);
        if (stop > first)
            for (int ch = 0; ch < ring.getNumChannels(); ++ch)
                juce::FloatVectorOperations::clear (ring.getWritePointer (ch, (int) first), (int) (stop - first));
        if (end >= written)
            written = std::min (written, (int) first);
    };

    clearRing (liveBuffer, liveWritten);
    clearRing (feedbackBuffer, feedbackWritten);
    if (feedbackWritten == 0)
        feedbackHeardBy = 0;
}
