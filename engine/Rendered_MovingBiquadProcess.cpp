#include "engine/Rendered_MovingBiquadProcess.h"

#include "engine/BiquadSolver.h"
#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

// The loops here have selects and conversions that the compiler only turns into vector code when
// it may evaluate them on every lane; that changes no value (and no code here reads the
// floating-point status flags).
#pragma GCC optimize ("no-trapping-math")

namespace
{
// The pragma above keeps the compiler from inlining std::max and std::abs here (their options
// differ from this file's), and a call per sample costs more than the work: these give the same
// results inline.
inline double largerOf (double a, double b) noexcept { return a < b ? b : a; }
inline float magnitude (float x) noexcept { return __builtin_fabsf (x); }
inline double magnitude (double x) noexcept { return __builtin_fabs (x); }

using Pair = double __attribute__ ((vector_size (16)));
using FloatPair = float __attribute__ ((vector_size (8)));

// Each lane rounded to float and back. The generic conversion goes through an eight-byte vector
// and clears the upper half of the register on the way; the intrinsics do not.
inline Pair throughFloat (Pair y) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    return (Pair) _mm_cvtps_pd (_mm_cvtpd_ps ((__m128d) y));
#else
    return __builtin_convertvector (__builtin_convertvector (y, FloatPair), Pair);
#endif
}

struct StagePair
{
    Pair x1, x2, y1, y2;
};

// One stage on a left/right pair; the output is rounded to float before the next stage. A
// band-pass has b1 = 0, and leaving out its term changes no sum (at most the sign of a zero).
inline Pair runStagePair (StagePair& s, double b0, double b2, double a1, double a2, Pair x) noexcept
{
    const Pair y = b0 * x + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return throughFloat (y);
}

StagePair loadPair (const Rendered_MovingBiquadProcess::DirectFormIVariables& l,
                    const Rendered_MovingBiquadProcess::DirectFormIVariables& r) noexcept
{
    return { Pair { l.x1, r.x1 }, Pair { l.x2, r.x2 }, Pair { l.y1, r.y1 }, Pair { l.y2, r.y2 } };
}

void storePair (const StagePair& p, Rendered_MovingBiquadProcess::DirectFormIVariables& l,
                Rendered_MovingBiquadProcess::DirectFormIVariables& r) noexcept
{
    l = { p.x1[0], p.x2[0], p.y1[0], p.y2[0] };
    r = { p.x1[1], p.x2[1], p.y1[1], p.y2[1] };
}

// The same section for every sample of the chunk.
struct FixedSection
{
    double b0, b2, a1, a2;

    template <typename Body>
    void at (int, Body&& body) const noexcept { body (b0, b2, a1, a2); }
};

// A section per sample.
struct SweptSections
{
    double b0[Rendered_Grain::maxChunk], b2[Rendered_Grain::maxChunk], a1[Rendered_Grain::maxChunk],
        a2[Rendered_Grain::maxChunk];

    template <typename Body>
    void at (int i, Body&& body) const noexcept { body (b0[i], b2[i], a1[i], a2[i]); }
};

// `Count` consecutive stages over the chunk, each sample through all of them before the next
// sample. A stage's recursion waits on its own previous output only, so the stages of one pass
// overlap from sample to sample instead of each waiting out its latency alone.
template <int Count, typename Sections>
void runPass (std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
              int firstStage, const Sections& sections, Pair* wet, int n) noexcept
{
    StagePair chain[(size_t) Count];
    for (int k = 0; k < Count; ++k)
        chain[k] = loadPair (records[(size_t) (2 * (firstStage + k))], records[(size_t) (2 * (firstStage + k) + 1)]);

    for (int i = 0; i < n; ++i)
        sections.at (i, [&] (double b0, double b2, double a1, double a2)
        {
            Pair x = wet[i];
            for (int k = 0; k < Count; ++k)
                x = runStagePair (chain[k], b0, b2, a1, a2, x);
            wet[i] = x;
        });

    for (int k = 0; k < Count; ++k)
        storePair (chain[k], records[(size_t) (2 * (firstStage + k))], records[(size_t) (2 * (firstStage + k) + 1)]);
}

template <typename Sections>
void runStages (std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
                int count, const Sections& sections, Pair* wet, int n) noexcept
{
    // Three at a time ran fastest: four push stage states out of the registers, two leave each
    // recursion waiting out its latency.
    int s = 0;
    for (; s + 3 <= count; s += 3)
        runPass<3> (records, s, sections, wet, n);
    switch (count - s)
    {
        case 2: runPass<2> (records, s, sections, wet, n); break;
        case 1: runPass<1> (records, s, sections, wet, n); break;
        default: break;
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
using Quad = double __attribute__ ((vector_size (32)));
#define VORTELLE_WIDE __attribute__ ((target ("avx2"), always_inline)) inline

// The wide path runs two neighbouring stages of both channels in one four-double vector, the
// later stage one sample behind: vector j holds stage 2j + 1 (left, right) in its low half and
// stage 2j in its high half, and at step t stage s works on sample t - s. Every stage of a step
// then reads what its predecessor made in the step before, so all of them run side by side,
// each lane doing exactly the arithmetic of its channel and stage alone.
struct WideFixedSection
{
    Quad b0, b2, a1, a2;

    VORTELLE_WIDE Quad B0 (int, int) const noexcept { return b0; }
    VORTELLE_WIDE Quad B2 (int, int) const noexcept { return b2; }
    VORTELLE_WIDE Quad A1 (int, int) const noexcept { return a1; }
    VORTELLE_WIDE Quad A2 (int, int) const noexcept { return a2; }
};

// Each sample's section twice over (one copy per channel), with room on either side for the
// samples the first and last steps of a chunk reach before and after it: loading four doubles
// from sample i - 1 gives the sections of stage 2j + 1 (sample i - 1) and stage 2j (sample i).
struct WideSweptSections
{
    static constexpr int margin = Rendered_MovingBiquadProcess::maxStages + 1;
    static constexpr int size = 2 * (Rendered_Grain::maxChunk + 2 * margin);
    double b0[size], b2[size], a1[size], a2[size];

    static VORTELLE_WIDE Quad at (const double* c, int t, int j) noexcept
    {
        Quad q;
        __builtin_memcpy (&q, c + 2 * (t - 2 * j - 1 + margin), sizeof (q));
        return q;
    }
    VORTELLE_WIDE Quad B0 (int t, int j) const noexcept { return at (b0, t, j); }
    VORTELLE_WIDE Quad B2 (int t, int j) const noexcept { return at (b2, t, j); }
    VORTELLE_WIDE Quad A1 (int t, int j) const noexcept { return at (a1, t, j); }
    VORTELLE_WIDE Quad A2 (int t, int j) const noexcept { return at (a2, t, j); }
};

struct WideStages
{
    Quad x1, x2, y1, y2, out;
};

VORTELLE_WIDE Quad lowThenHigh (const Quad& a, const Quad& b) noexcept
{
    // The high half of a, then the low half of b.
    return __builtin_shufflevector (a, b, 2, 3, 4, 5);
}

// One step of all the pass's stages; `masked` keeps the state of stages whose sample lies
// outside the chunk (the first and last steps).
template <int Vectors, bool masked, typename Sections>
VORTELLE_WIDE void wideStep (WideStages* v, const Sections& sections, int t, int n, Pair input) noexcept
{
    Quad x[(size_t) Vectors];
    // Only the low half of `fresh` is read: its high half is left as the cast leaves it.
    const Quad fresh = (Quad) _mm256_castpd128_pd256 ((__m128d) input);
    x[0] = lowThenHigh (v[0].out, fresh);
    for (int j = 1; j < Vectors; ++j)
        x[j] = lowThenHigh (v[j].out, v[j - 1].out);

    for (int j = 0; j < Vectors; ++j)
    {
        auto& s = v[j];
        const Quad y = sections.B0 (t, j) * x[j] + sections.B2 (t, j) * s.x2 - sections.A1 (t, j) * s.y1
                       - sections.A2 (t, j) * s.y2;
        // The intrinsics keep both conversions whole-register (the generic conversion is split).
        const Quad rounded = (Quad) _mm256_cvtps_pd (_mm256_cvtpd_ps ((__m256d) y));
        if constexpr (masked)
        {
            const int later = t - 2 * j - 1, earlier = t - 2 * j;
            const bool lowOn = later >= 0 && later < n, highOn = earlier >= 0 && earlier < n;
            using Mask = long long __attribute__ ((vector_size (32)));
            const Mask on { lowOn ? -1LL : 0LL, lowOn ? -1LL : 0LL, highOn ? -1LL : 0LL, highOn ? -1LL : 0LL };
            s.x2 = on ? s.x1 : s.x2;
            s.x1 = on ? x[j] : s.x1;
            s.y2 = on ? s.y1 : s.y2;
            s.y1 = on ? y : s.y1;
        }
        else
        {
            s.x2 = s.x1;
            s.x1 = x[j];
            s.y2 = s.y1;
            s.y1 = y;
        }
        s.out = rounded;
    }
}

// The last stage's output: in the low half of the last vector when the count is even, in its
// high half when it is odd.
template <bool inHighHalf>
VORTELLE_WIDE Pair lastStageOf (const Quad& out) noexcept
{
    return (Pair) (inHighHalf ? _mm256_extractf128_pd ((__m256d) out, 1) : _mm256_castpd256_pd128 ((__m256d) out));
}

// The steps from t on where every stage works on a sample of the chunk, up to step n; returns n.
// Two steps a turn: each step moves every stage's state one place along, and over two steps the
// registers come back to where they were, with no copies between them.
template <int Vectors, bool lastInHighHalf, typename Sections>
VORTELLE_WIDE int runSteadySteps (WideStages* v, const Sections& sections, int t, int n, int count, Pair* wet) noexcept
{
    for (; t + 2 <= n; t += 2)
    {
        wideStep<Vectors, false> (v, sections, t, n, wet[t]);
        wet[t - count + 1] = lastStageOf<lastInHighHalf> (v[Vectors - 1].out);
        wideStep<Vectors, false> (v, sections, t + 1, n, wet[t + 1]);
        wet[t - count + 2] = lastStageOf<lastInHighHalf> (v[Vectors - 1].out);
    }
    for (; t < n; ++t)
    {
        wideStep<Vectors, false> (v, sections, t, n, wet[t]);
        wet[t - count + 1] = lastStageOf<lastInHighHalf> (v[Vectors - 1].out);
    }
    return t;
}

template <int Vectors, typename Sections>
__attribute__ ((target ("avx2"))) void runWide (
    std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
    int count, const Sections& sections, Pair* wet, int n) noexcept
{
    // Record of stage s, or none for the idle half of the last vector when the count is odd.
    const auto record = [&records, count] (int s) { return s < count ? &records[(size_t) (2 * s)] : nullptr; };

    WideStages v[(size_t) Vectors];
    for (int j = 0; j < Vectors; ++j)
    {
        const Rendered_MovingBiquadProcess::DirectFormIVariables none;
        const auto* lo = record (2 * j + 1);
        const auto* hi = record (2 * j);
        const auto& ll = lo != nullptr ? lo[0] : none;
        const auto& lr = lo != nullptr ? lo[1] : none;
        v[j].x1 = Quad { ll.x1, lr.x1, hi[0].x1, hi[1].x1 };
        v[j].x2 = Quad { ll.x2, lr.x2, hi[0].x2, hi[1].x2 };
        v[j].y1 = Quad { ll.y1, lr.y1, hi[0].y1, hi[1].y1 };
        v[j].y2 = Quad { ll.y2, lr.y2, hi[0].y2, hi[1].y2 };
        v[j].out = Quad {};
    }

    const bool lastInHighHalf = count % 2 != 0;
    const auto lastOutput = [lastInHighHalf] (const Quad& out) __attribute__ ((target ("avx2")))
    {
        return lastInHighHalf ? lastStageOf<true> (out) : lastStageOf<false> (out);
    };
    const int steps = n + count - 1;
    const int steadyFrom = std::min (count - 1, n), steadyTo = n; // every stage on a sample of the chunk
    const Pair none {};
    int t = 0;
    for (; t < steadyFrom; ++t)
    {
        wideStep<Vectors, true> (v, sections, t, n, wet[t]);
        if (t - count + 1 >= 0)
            wet[t - count + 1] = lastOutput (v[Vectors - 1].out);
    }
    if (t < steadyTo)
        t = lastInHighHalf ? runSteadySteps<Vectors, true> (v, sections, t, steadyTo, count, wet)
                           : runSteadySteps<Vectors, false> (v, sections, t, steadyTo, count, wet);
    for (; t < steps; ++t)
    {
        wideStep<Vectors, true> (v, sections, t, n, t < n ? wet[t] : none);
        if (t - count + 1 >= 0)
            wet[t - count + 1] = lastOutput (v[Vectors - 1].out);
    }

    for (int j = 0; j < Vectors; ++j)
    {
        auto* lo = record (2 * j + 1);
        auto* hi = record (2 * j);
        const auto& s = v[j];
        if (lo != nullptr)
        {
            lo[0] = { s.x1[0], s.x2[0], s.y1[0], s.y2[0] };
            lo[1] = { s.x1[1], s.x2[1], s.y1[1], s.y2[1] };
        }
        hi[0] = { s.x1[2], s.x2[2], s.y1[2], s.y2[2] };
        hi[1] = { s.x1[3], s.x2[3], s.y1[3], s.y2[3] };
    }
}

// Stages `first` .. `first + count - 1` as one pass: a view of the records that starts at `first`.
template <int Vectors, typename Sections>
__attribute__ ((target ("avx2"))) void runWidePass (
    std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
    int first, int count, const Sections& sections, Pair* wet, int n) noexcept
{
    std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages> view;
    std::copy (records.begin() + 2 * first, records.begin() + 2 * (first + count), view.begin());
    runWide<Vectors> (view, count, sections, wet, n);
    std::copy (view.begin(), view.begin() + 2 * count, records.begin() + 2 * first);
}

template <typename Sections>
__attribute__ ((target ("avx2"))) void runStagesWide (
    std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
    int count, const Sections& sections, Pair* wet, int n) noexcept
{
    // At most four stages a pass: the states of more than two vectors do not fit the sixteen
    // registers, and their spills cost more than a second pass over the chunk.
    switch (count)
    {
        case 1: case 2: runWide<1> (records, count, sections, wet, n); break;
        case 3: case 4: runWide<2> (records, count, sections, wet, n); break;
        default:
            runWide<2> (records, 4, sections, wet, n);
            if (count - 4 <= 2)
                runWidePass<1> (records, 4, count - 4, sections, wet, n);
            else
                runWidePass<2> (records, 4, count - 4, sections, wet, n);
            break;
    }
}

__attribute__ ((target ("avx2"))) void runFixedWide (
    std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
    int count, const BiquadCoefficients& c, Pair* wet, int n) noexcept
{
    const WideFixedSection section { Quad { c.b0, c.b0, c.b0, c.b0 }, Quad { c.b2, c.b2, c.b2, c.b2 },
                                     Quad { c.a1, c.a1, c.a1, c.a1 }, Quad { c.a2, c.a2, c.a2, c.a2 } };
    runStagesWide (records, count, section, wet, n);
}

// Every sample's section, solved straight into the layout the wide stages read; `last` gets the
// chunk's last section.
__attribute__ ((target ("avx2"))) void solveSweptWide (WideSweptSections& wide, double sampleRate, const float* frequencies,
                                                       double q, int n, BiquadCoefficients& last) noexcept
{
    constexpr int margin = WideSweptSections::margin;
    double* to[4] { wide.b0, wide.b2, wide.a1, wide.a2 };
    for (int k = 0; k < 4; ++k)
    {
        // Only stages whose state a step keeps read the margins; zeros keep them finite.
        std::fill (to[k], to[k] + 2 * margin, 0.0);
        std::fill (to[k] + 2 * (n + margin), to[k] + 2 * (n + 2 * margin), 0.0);
    }
    BiquadSolver::solveBandPassRunTwice (sampleRate, frequencies, q, n, wide.b0 + 2 * margin, wide.b2 + 2 * margin,
                                         wide.a1 + 2 * margin, wide.a2 + 2 * margin);
    const int end = 2 * (n - 1 + margin);
    last = { wide.b0[end], 0.0, wide.b2[end], wide.a1[end], wide.a2[end] };
}

VORTELLE_WIDE __m256d joined (__m128d low, __m128d high) noexcept
{
    return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1);
}

// The four terms of a section for both lanes of each grain: the first grain's in the low half.
VORTELLE_WIDE __m256d joinedTerm (double first, double second) noexcept
{
    return joined (_mm_set1_pd (first), _mm_set1_pd (second));
}

struct PairStates
{
    __m256d x1, x2, y1, y2;
};

// One sample of both grains; `on` (all lanes when null) keeps the states of lanes without one.
VORTELLE_WIDE __m256d pairStep (PairStates& s, const WideFixedSection& section, __m256d x, const __m256d* on) noexcept
{
    __m256d y = _mm256_mul_pd ((__m256d) section.b0, x);
    y = _mm256_add_pd (y, _mm256_mul_pd ((__m256d) section.b2, s.x2));
    y = _mm256_sub_pd (y, _mm256_mul_pd ((__m256d) section.a1, s.y1));
    y = _mm256_sub_pd (y, _mm256_mul_pd ((__m256d) section.a2, s.y2));
    if (on == nullptr)
    {
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
    }
    else
    {
        s.x2 = _mm256_blendv_pd (s.x2, s.x1, *on);
        s.x1 = _mm256_blendv_pd (s.x1, x, *on);
        s.y2 = _mm256_blendv_pd (s.y2, s.y1, *on);
        s.y1 = _mm256_blendv_pd (s.y1, y, *on);
    }
    return _mm256_cvtps_pd (_mm256_cvtpd_ps (y));
}

// Two grains' single fixed stages in one register, the first grain's left and right in the low
// half and the second's in the high half. Each lane does the arithmetic of runWide's stage for
// its grain and channel, so both grains come out as their own runs leave them. Past the shorter
// window the other grain's lanes keep their states and write nothing.
__attribute__ ((target ("avx2"))) void runPairOfFixedStages (
    Rendered_MovingBiquadProcess::DirectFormIVariables* first, const BiquadCoefficients& firstSection, Pair* firstWet,
    int firstN, Rendered_MovingBiquadProcess::DirectFormIVariables* second, const BiquadCoefficients& secondSection,
    Pair* secondWet, int secondN) noexcept
{
    using Record = Rendered_MovingBiquadProcess::DirectFormIVariables;
    Record* records[4] { first, first + 1, second, second + 1 };
    const WideFixedSection section { (Quad) joinedTerm (firstSection.b0, secondSection.b0),
                                     (Quad) joinedTerm (firstSection.b2, secondSection.b2),
                                     (Quad) joinedTerm (firstSection.a1, secondSection.a1),
                                     (Quad) joinedTerm (firstSection.a2, secondSection.a2) };
    PairStates s;
    s.x1 = _mm256_setr_pd (records[0]->x1, records[1]->x1, records[2]->x1, records[3]->x1);
    s.x2 = _mm256_setr_pd (records[0]->x2, records[1]->x2, records[2]->x2, records[3]->x2);
    s.y1 = _mm256_setr_pd (records[0]->y1, records[1]->y1, records[2]->y1, records[3]->y1);
    s.y2 = _mm256_setr_pd (records[0]->y2, records[1]->y2, records[2]->y2, records[3]->y2);

    const int common = std::min (firstN, secondN);
    for (int i = 0; i < common; ++i)
    {
        const __m256d y = pairStep (s, section, joined ((__m128d) firstWet[i], (__m128d) secondWet[i]), nullptr);
        firstWet[i] = (Pair) _mm256_castpd256_pd128 (y);
        secondWet[i] = (Pair) _mm256_extractf128_pd (y, 1);
    }

    // The longer window's tail, beside lanes that stand still.
    const bool firstLonger = firstN > common;
    const __m256d on = _mm256_castsi256_pd (firstLonger ? _mm256_setr_epi64x (-1, -1, 0, 0) : _mm256_setr_epi64x (0, 0, -1, -1));
    const __m128d none = _mm_setzero_pd();
    for (int i = common; i < std::max (firstN, secondN); ++i)
    {
        const __m256d x = firstLonger ? joined ((__m128d) firstWet[i], none) : joined (none, (__m128d) secondWet[i]);
        const __m256d y = pairStep (s, section, x, &on);
        if (firstLonger)
            firstWet[i] = (Pair) _mm256_castpd256_pd128 (y);
        else
            secondWet[i] = (Pair) _mm256_extractf128_pd (y, 1);
    }

    double lanes[4][4];
    _mm256_storeu_pd (lanes[0], s.x1);
    _mm256_storeu_pd (lanes[1], s.x2);
    _mm256_storeu_pd (lanes[2], s.y1);
    _mm256_storeu_pd (lanes[3], s.y2);
    for (int lane = 0; lane < 4; ++lane)
        *records[lane] = { lanes[0][lane], lanes[1][lane], lanes[2][lane], lanes[3][lane] };
}
#endif

// 1000^c for a centre c in [0, 1], as exp2 (c log2 1000): the exponent's whole part goes
// straight into the bits of the result, its fraction (within 1/2) through a Taylor series good to
// about 2e-16. Rounded to float it is the correctly rounded power but in rare ties; the
// library's powf, not always correctly rounded, differs from it in about 5 of 100000 centres by
// one unit in the last place. Written without branches or calls so the loop vectorises.
__attribute__ ((always_inline)) inline float thousandToThe (double c) noexcept
{
    constexpr double log2Of1000 = 9.965784284662087;
    constexpr double roundingShift = 6755399441055744.0; // 1.5 * 2^52: adding it rounds to a whole number
    const double t = (double) (float) c * log2Of1000;
    const double shifted = t + roundingShift;
    const double r = t - (shifted - roundingShift);
    const double p = 1.0 + r * (0.6931471805599453 + r * (0.2402265069591007 + r * (0.055504108664821576
                   + r * (0.009618129107628477 + r * (0.0013333558146428441 + r * (0.00015403530393381606
                   + r * (1.5252733804059838e-05 + r * (1.3215486790144305e-06 + r * (1.0178086009239696e-07
                   + r * (7.054911620801121e-09 + r * (4.44553827187081e-10 + r * 2.5678435993488196e-11)))))))))));
    // The whole part sits in the low bits of `shifted`; moved up into the exponent field it
    // makes 2^whole.
    std::uint64_t bits;
    __builtin_memcpy (&bits, &shifted, sizeof (bits));
    bits = (bits << 52) + (std::uint64_t (1023) << 52);
    double scale;
    __builtin_memcpy (&scale, &bits, sizeof (scale));
    return (float) (p * scale);
}

// Every sample's centre frequency, as 20 * 1000^centre in float.
__attribute__ ((always_inline)) inline void frequenciesOf (const double* centres, int n, float* frequencies) noexcept
{
    for (int i = 0; i < n; ++i)
        frequencies[i] = 20.0f * thousandToThe (centres[i]);
}

// The wet signal after make-up gain, with a non-finite sample (and its partner) taken as
// silence, and each sample's larger magnitude for the level follower. A chunk with no such
// sample (nearly all of them) takes one pass; one with it goes over the chunk again, zeroing
// first, and gives the same bits a zeroing pass ahead of the gain would.
__attribute__ ((always_inline)) inline bool gainWet (const Pair* wet, int n, double makeUp, float* left, float* right,
                                                     double* peaks) noexcept
{
    const auto gainAndPeak = [&] (int i, float l, float r)
    {
        const float wl = (float) (l * makeUp), wr = (float) (r * makeUp);
        left[i] = wl;
        right[i] = wr;
        const double ml = magnitude (wl), mr = magnitude (wr);
        peaks[i] = ml < mr ? mr : ml;
    };

    // x - x is 0 for a finite x and NaN otherwise.
    int bad = 0;
    for (int i = 0; i < n; ++i)
    {
        const float l = (float) wet[i][0], r = (float) wet[i][1];
        bad |= ((l - l) != 0.0f) | ((r - r) != 0.0f);
        gainAndPeak (i, l, r);
    }
    if (bad == 0)
        return false;

    for (int i = 0; i < n; ++i)
    {
        float l = (float) wet[i][0], r = (float) wet[i][1];
        if (! std::isfinite (l) || ! std::isfinite (r))
            l = r = 0.0f;
        gainAndPeak (i, l, r);
    }
    return true;
}

// The guarded wet signal mixed with the dry one; no scales means the guard held nowhere. A
// scale of 1 leaves a float as it is, so the two loops give the same bits.
__attribute__ ((always_inline)) inline void mixWet (float* out, const float* wetChannel, const double* scales, int n,
                                                    double wetShare, double dryShare) noexcept
{
    if (scales == nullptr)
    {
        for (int i = 0; i < n; ++i)
            out[i] = (float) (out[i] * dryShare + wetChannel[i] * wetShare);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        const float w = (float) (wetChannel[i] * scales[i]);
        out[i] = (float) (out[i] * dryShare + w * wetShare);
    }
}

// The level follower's weights: 0.99 (and 0.99999) of its level and 1 - 0.99 (1 - 0.99999) of
// the peak as it rises (falls). Each pair sums to 1 exactly: 1 and 0.99 lie within a factor of
// two of each other, so 1 - 0.99 is exact (and so is 1 - 0.99999).
constexpr double riseKeeps = 0.99, fallKeeps = 0.99999;
constexpr double riseTakes = 1.0 - riseKeeps, fallTakes = 1.0 - fallKeeps;
constexpr double followerFloor = 0.0001;

// Above this level the guard's test max(0, 20 log10(level) + 60) / 60 > 0.9 may hold; below it
// it cannot, so the logarithm is only taken near the threshold (about 0.501).
constexpr double guardCandidate = 0.5;

// What a chunk's first pass over the stage outputs found.
struct WetPass
{
    bool bad;  // a sample was not finite
    bool loud; // a peak lay above guardCandidate
};

// The wet signal after make-up gain mixed into the window as if the guard held nowhere, in one
// pass: the chunk's usual case. Kept beside it for the follower: each sample's peak and the
// peak's share of a rising and of a falling step; and the dry window, from which a chunk where
// the guard may hold, or with a non-finite sample, is mixed again the careful way.
template <bool stereo>
__attribute__ ((always_inline)) inline WetPass mixUnguarded (const Pair* __restrict wet, int n, double makeUp, double wetShare,
                                                             double dryShare, float* __restrict left, float* __restrict right,
                                                             float* __restrict dryLeft, float* __restrict dryRight,
                                                             double* __restrict peaks, double* __restrict rises,
                                                             double* __restrict falls) noexcept
{
    // Flags as masks, not bools, so the loop vectorises; x - x is 0 for a finite x, NaN otherwise.
    int bad = 0;
    long long loud = 0;
    for (int i = 0; i < n; ++i)
    {
        const float l = (float) wet[i][0], r = (float) wet[i][1];
        bad |= ((l - l) != 0.0f) | ((r - r) != 0.0f);
        const float wl = (float) (l * makeUp), wr = (float) (r * makeUp);
        const double ml = magnitude (wl), mr = magnitude (wr);
        const double peak = ml < mr ? mr : ml;
        peaks[i] = peak;
        rises[i] = riseTakes * peak;
        falls[i] = fallTakes * peak;
        loud |= peak > guardCandidate ? -1LL : 0LL;
        const float dl = left[i];
        dryLeft[i] = dl;
        left[i] = (float) (dl * dryShare + wl * wetShare);
        if constexpr (stereo)
        {
            const float dr = right[i];
            dryRight[i] = dr;
            right[i] = (float) (dr * dryShare + wr * wetShare);
        }
    }
    return { bad != 0, loud != 0 };
}

// The follower over a chunk with the shares mixUnguarded kept: the step a rising and a falling
// peak would make, and a select between them. The guard is not tested; with `track`, the highest
// level reached is, so the caller can tell whether it could have held.
template <bool track>
__attribute__ ((always_inline)) inline double followUnguarded (double f, const double* peaks, const double* rises,
                                                               const double* falls, int n, double& highest) noexcept
{
    double top = f;
    for (int i = 0; i < n; ++i)
    {
        const double up = riseKeeps * f + rises[i], down = fallKeeps * f + falls[i];
        f = largerOf (peaks[i] > f ? up : down, followerFloor);
        if constexpr (track)
            top = largerOf (top, f);
    }
    highest = top;
    return f;
}

// Where a chunk's centres come from: a straight sweep over the phases, given ones (a skewed
// sweep), or none but the first, which every sample shares (no movement).
enum class Centres
{
    straight,
    given,
    still
};

// The chunk's first passes: every sample's centre on a straight sweep (unless the centres are
// given or still) and whether any differs from the first, in one loop; then the wet signal
// widened to double. Written so that both loops vectorise (a mask, not a flag; stores through
// doubles, not vector initialisers).
using AliasedDouble = double __attribute__ ((may_alias));

__attribute__ ((always_inline)) inline double straightCentre (double centre, double movement, float p) noexcept
{
    const double c = centre + movement * (2.0 * (double) p - 1.0);
    return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0;
}

// Whether any of the chunk's centres differs from `first`; straight ones are worked out and kept.
template <Centres source>
__attribute__ ((always_inline)) inline bool centresDiffer (const float* phases, double centre, double movement, int n,
                                                           double* centres, double first) noexcept
{
    long long differ = 0;
    if constexpr (source != Centres::still)
    {
        constexpr bool given = source == Centres::given;
        for (int i = 0; i < n; ++i)
        {
            const double c = given ? centres[i] : straightCentre (centre, movement, phases[i]);
            if constexpr (! given)
                centres[i] = c;
            differ |= c != first ? -1LL : 0LL;
        }
    }
    return differ != 0;
}

__attribute__ ((always_inline)) inline void widen (const float* left, const float* right, int n, Pair* wet) noexcept
{
    auto* w = reinterpret_cast<AliasedDouble*> (wet);
    for (int i = 0; i < n; ++i)
    {
        w[2 * i] = (double) left[i];
        w[2 * i + 1] = (double) right[i];
    }
}

template <Centres source>
__attribute__ ((always_inline)) inline bool startChunk (const float* phases, double centre, double movement, const float* left,
                                                        const float* right, int n, double* centres, Pair* wet) noexcept
{
    const double first = source == Centres::straight ? straightCentre (centre, movement, phases[0]) : centres[0];
    const bool differ = centresDiffer<source> (phases, centre, movement, n, centres, first);
    widen (left, right, n, wet);
    return differ;
}

// Whether every phase lies on the grain, 0 to 1. There, without movement, each sample's centre
// is the first one: the skew's power stays finite, and zero times a finite number adds nothing.
__attribute__ ((always_inline)) inline bool phasesOnGrain (const float* phases, int n) noexcept
{
    int off = 0;
    for (int i = 0; i < n; ++i)
        off |= ! (phases[i] >= 0.0f && phases[i] <= 1.0f);
    return off == 0;
}

template <Centres source>
bool startChunkPlain (const float* phases, double centre, double movement, const float* left, const float* right, int n,
                      double* centres, Pair* wet) noexcept
{
    return startChunk<source> (phases, centre, movement, left, right, n, centres, wet);
}

void frequenciesPlain (const double* centres, int n, float* frequencies) noexcept { frequenciesOf (centres, n, frequencies); }
bool gainWetPlain (const Pair* wet, int n, double makeUp, float* l, float* r, double* peaks) noexcept
{
    return gainWet (wet, n, makeUp, l, r, peaks);
}
void mixWetPlain (float* out, const float* w, const double* scales, int n, double wetShare, double dryShare) noexcept
{
    mixWet (out, w, scales, n, wetShare, dryShare);
}
template <bool stereo>
WetPass mixUnguardedPlain (const Pair* wet, int n, double makeUp, double wetShare, double dryShare, float* left, float* right,
                           float* dryLeft, float* dryRight, double* peaks, double* rises, double* falls) noexcept
{
    return mixUnguarded<stereo> (wet, n, makeUp, wetShare, dryShare, left, right, dryLeft, dryRight, peaks, rises, falls);
}
template <bool track>
double followUnguardedPlain (double level, const double* peaks, const double* rises, const double* falls, int n,
                             double& highest) noexcept
{
    return followUnguarded<track> (level, peaks, rises, falls, n, highest);
}

#if defined(__GNUC__) && defined(__x86_64__)
// startChunk four and eight samples a step by hand, where the compiler's version spends half as
// much again on the clamp and on interleaving; each value comes from the same operations. The
// clamp c > 0 ? min (c, 1) : 0, min (c, 1) being c < 1 ? c : 1, picks what straightCentre picks,
// a NaN included.
__attribute__ ((target ("avx2"))) bool straightCentresDifferWide (const float* phases, double centre, double movement, int n,
                                                                  double* centres, double first) noexcept
{
    const __m256d base = _mm256_set1_pd (centre), span = _mm256_set1_pd (movement), one = _mm256_set1_pd (1.0),
                  two = _mm256_set1_pd (2.0), zero = _mm256_setzero_pd(), firstCentre = _mm256_set1_pd (first);
    __m256d differ = zero;
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m256d p = _mm256_cvtps_pd (_mm_loadu_ps (phases + i));
        const __m256d c = _mm256_add_pd (base, _mm256_mul_pd (span, _mm256_sub_pd (_mm256_mul_pd (two, p), one)));
        const __m256d clamped = _mm256_and_pd (_mm256_cmp_pd (c, zero, _CMP_GT_OQ), _mm256_min_pd (c, one));
        _mm256_storeu_pd (centres + i, clamped);
        differ = _mm256_or_pd (differ, _mm256_cmp_pd (clamped, firstCentre, _CMP_NEQ_UQ));
    }
    const bool rest = centresDiffer<Centres::straight> (phases + i, centre, movement, n - i, centres + i, first);
    return _mm256_movemask_pd (differ) != 0 || rest;
}

__attribute__ ((target ("avx2"))) void widenWide (const float* left, const float* right, int n, Pair* wet) noexcept
{
    auto* w = reinterpret_cast<double*> (wet);
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const __m256 l = _mm256_loadu_ps (left + i), r = _mm256_loadu_ps (right + i);
        const __m256 low = _mm256_unpacklo_ps (l, r);  // l0 r0 l1 r1 | l4 r4 l5 r5
        const __m256 high = _mm256_unpackhi_ps (l, r); // l2 r2 l3 r3 | l6 r6 l7 r7
        _mm256_storeu_pd (w + 2 * i, _mm256_cvtps_pd (_mm256_castps256_ps128 (low)));
        _mm256_storeu_pd (w + 2 * i + 4, _mm256_cvtps_pd (_mm256_castps256_ps128 (high)));
        _mm256_storeu_pd (w + 2 * i + 8, _mm256_cvtps_pd (_mm256_extractf128_ps (low, 1)));
        _mm256_storeu_pd (w + 2 * i + 12, _mm256_cvtps_pd (_mm256_extractf128_ps (high, 1)));
    }
    widen (left + i, right + i, n - i, wet + i);
}

template <Centres source>
__attribute__ ((target ("avx2"))) bool startChunkWide (const float* phases, double centre, double movement, const float* left,
                                                       const float* right, int n, double* centres, Pair* wet) noexcept
{
    if constexpr (source == Centres::straight)
    {
        const bool differ = straightCentresDifferWide (phases, centre, movement, n, centres,
                                                       straightCentre (centre, movement, phases[0]));
        widenWide (left, right, n, wet);
        return differ;
    }
    else
    {
        const bool differ = centresDiffer<source> (phases, centre, movement, n, centres, centres[0]);
        widenWide (left, right, n, wet);
        return differ;
    }
}

__attribute__ ((target ("avx2"))) void frequenciesWide (const double* centres, int n, float* frequencies) noexcept
{
    frequenciesOf (centres, n, frequencies);
}
__attribute__ ((target ("avx2"))) bool gainWetWide (const Pair* wet, int n, double makeUp, float* l, float* r,
                                                    double* peaks) noexcept
{
    return gainWet (wet, n, makeUp, l, r, peaks);
}
__attribute__ ((target ("avx2"))) void mixWetWide (float* out, const float* w, const double* scales, int n,
                                                   double wetShare, double dryShare) noexcept
{
    mixWet (out, w, scales, n, wetShare, dryShare);
}
// mixUnguarded four samples a step, by hand: the compiler's version widens and narrows each
// channel apart and costs half as much again. Each value comes from the same operations.
template <bool stereo>
__attribute__ ((target ("avx2"))) WetPass mixUnguardedWide (const Pair* wet, int n, double makeUp, double wetShare,
                                                            double dryShare, float* left, float* right, float* dryLeft,
                                                            float* dryRight, double* peaks, double* rises,
                                                            double* falls) noexcept
{
    const __m256d gain = _mm256_set1_pd (makeUp), wetOf = _mm256_set1_pd (wetShare), dryOf = _mm256_set1_pd (dryShare);
    const __m256d riseOf = _mm256_set1_pd (riseTakes), fallOf = _mm256_set1_pd (fallTakes);
    const __m256d sign = _mm256_set1_pd (-0.0);
    // x - x summed: stays 0 while every x is finite, and NaN once one is not.
    __m256 finite = _mm256_setzero_ps();
    __m256d loudest = _mm256_setzero_pd();
    // Keeps the dry samples and mixes the wet ones in.
    const auto mixInto = [&] (float* out, float* keep, __m256d w) __attribute__ ((target ("avx2")))
    {
        const __m128 dry = _mm_loadu_ps (out);
        _mm_storeu_ps (keep, dry);
        _mm_storeu_ps (out, _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (_mm256_cvtps_pd (dry), dryOf), _mm256_mul_pd (w, wetOf))));
    };
    const auto* w = reinterpret_cast<const double*> (wet);
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        const __m128 a = _mm256_cvtpd_ps (_mm256_loadu_pd (w + 2 * i));     // l0 r0 l1 r1
        const __m128 b = _mm256_cvtpd_ps (_mm256_loadu_pd (w + 2 * i + 4)); // l2 r2 l3 r3
        const __m256 both = _mm256_insertf128_ps (_mm256_castps128_ps256 (a), b, 1);
        finite = _mm256_add_ps (finite, _mm256_sub_ps (both, both));
        const __m256d ga = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (a), gain)));
        const __m256d gb = _mm256_cvtps_pd (_mm256_cvtpd_ps (_mm256_mul_pd (_mm256_cvtps_pd (b), gain)));
        // Unpacked as l0 l2 l1 l3 and r0 r2 r1 r3, then put in order.
        const __m256d wl = _mm256_permute4x64_pd (_mm256_unpacklo_pd (ga, gb), 0xd8);
        const __m256d wr = _mm256_permute4x64_pd (_mm256_unpackhi_pd (ga, gb), 0xd8);
        // max (r, l) is r > l ? r : l, the choice of ml < mr ? mr : ml.
        const __m256d peak = _mm256_max_pd (_mm256_andnot_pd (sign, wr), _mm256_andnot_pd (sign, wl));
        _mm256_storeu_pd (peaks + i, peak);
        _mm256_storeu_pd (rises + i, _mm256_mul_pd (riseOf, peak));
        _mm256_storeu_pd (falls + i, _mm256_mul_pd (fallOf, peak));
        loudest = _mm256_max_pd (loudest, peak);

        mixInto (left + i, dryLeft + i, wl);
        if constexpr (stereo)
            mixInto (right + i, dryRight + i, wr);
    }

    const WetPass rest = mixUnguarded<stereo> (wet + i, n - i, makeUp, wetShare, dryShare, left + i, right + (stereo ? i : 0),
                                               dryLeft + i, dryRight + (stereo ? i : 0), peaks + i, rises + i, falls + i);
    const bool bad = _mm256_movemask_ps (_mm256_cmp_ps (finite, finite, _CMP_UNORD_Q)) != 0;
    const bool loud = _mm256_movemask_pd (_mm256_cmp_pd (loudest, _mm256_set1_pd (guardCandidate), _CMP_GT_OQ)) != 0;
    return { bad || rest.bad, loud || rest.loud };
}

// followUnguarded's steps in a register, the select a blend rather than a branch (whose way a
// noisy peak keeps changing). The terms are loaded two at a time, so they feed the arithmetic
// straight from memory; only the low lane counts, and the arrays hold one element more for the
// last step's high lane. max (floor, x) is floor > x ? floor : x, and max (f, top) is
// f > top ? f : top: largerOf's choices, NaN included.
template <bool track>
__attribute__ ((target ("avx2"))) double followUnguardedWide (double level, const double* peaks, const double* rises,
                                                              const double* falls, int n, double& highest) noexcept
{
    const __m128d keepUp = _mm_set1_pd (riseKeeps), keepDown = _mm_set1_pd (fallKeeps), floor = _mm_set1_pd (followerFloor);
    __m128d f = _mm_set1_pd (level), top = f;
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i)
    {
        const __m128d up = _mm_add_pd (_mm_mul_pd (f, keepUp), _mm_loadu_pd (rises + i));
        const __m128d down = _mm_add_pd (_mm_mul_pd (f, keepDown), _mm_loadu_pd (falls + i));
        const __m128d rising = _mm_cmplt_pd (f, _mm_loadu_pd (peaks + i));
        f = _mm_max_pd (floor, _mm_blendv_pd (down, up, rising));
        if constexpr (track)
            top = _mm_max_pd (f, top);
    }
    highest = _mm_cvtsd_f64 (top);
    return _mm_cvtsd_f64 (f);
}
#endif

void runFixedStages (std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& stages,
                     bool wide, int count, const BiquadCoefficients& c, Pair* wet, int n) noexcept
{
#if defined(__GNUC__) && defined(__x86_64__)
    if (wide)
    {
        runFixedWide (stages, count, c, wet, n);
        return;
    }
#endif
    runStages (stages, count, FixedSection { c.b0, c.b2, c.a1, c.a2 }, wet, n);
}

constexpr int rampLength = 50;
// i / rampLength for each step of the ramp, twice in a row (a factor for each channel), divided
// once when compiling rather than per grain.
alignas (16) constexpr auto rampSteps = []
{
    std::array<double, 2 * rampLength> steps {};
    for (int i = 0; i < rampLength; ++i)
        steps[(size_t) (2 * i)] = steps[(size_t) (2 * i + 1)] = (double) i / rampLength;
    return steps;
}();
}

void Rendered_MovingBiquadProcess::reset() noexcept
{
    stages.fill ({});
    level = 0.0;
    primed = false;
    lastCentre = -1.0;
}

double Rendered_MovingBiquadProcess::centreAt (float p) const noexcept
{
    // Without skew the power is 1, and pow (p, 1) is p exactly.
    const double k = skewPower == 1.0 ? (double) p : std::pow ((double) p, skewPower);
    const double c = centre + movement * (2.0 * k - 1.0);
    return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0; // a NaN phase lands on the bottom of the scale
}

void Rendered_MovingBiquadProcess::useCentre (double c) noexcept
{
    // A centre that stays put (no movement) would give the same coefficients again.
    if (c == lastCentre)
        return;

    lastCentre = c;
    if (movement == 0.0)
    {
        coefficients = BiquadSolver::solve (BiquadType::BandPass, sampleRateOrDefault(), 20.0f * std::pow (1000.0f, (float) c), q);
        return;
    }

    // A moving grain's sections all come from the sweep's frequency and solver, also where a
    // window of it does not move (one sample long, as a host's 1-sample blocks make them, and
    // the priming): each sample gets the section a longer window gives it, so where the host
    // begins its blocks does not change the sound.
    const float frequency = 20.0f * thousandToThe (c);
    double b0 = 1.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    BiquadSolver::solveBandPassRun (sampleRateOrDefault(), &frequency, q, 1, &b0, &b2, &a1, &a2, usesWideVectors());
    coefficients = { b0, 0.0, b2, a1, a2 };
}

bool Rendered_MovingBiquadProcess::isSilent (const float* left, const float* right, int n) const noexcept
{
    for (const auto& s : stages)
        if (magnitude (s.x1) > silence || magnitude (s.x2) > silence || magnitude (s.y1) > silence || magnitude (s.y2) > silence)
            return false;

    for (const float* channel : { left, right })
        if (channel != nullptr)
            for (int i = 0; i < n; ++i)
                if (magnitude (channel[i]) > silence)
                    return false;

    return true;
}

// What one chunk of a window carries from its start to its end.
struct Rendered_MovingBiquadProcess::Chunk
{
    float* left = nullptr;
    float* right = nullptr;
    const float* phases = nullptr;
    int n = 0, count = 1;
    bool wide = false, moves = false;
    double centres[Rendered_Grain::maxChunk];
    Pair wet[Rendered_Grain::maxChunk];
#if defined(__GNUC__) && defined(__x86_64__)
    // The sweep's sections, solved when the chunk starts (wide path only).
    WideSweptSections sweep;
#endif
};

bool Rendered_MovingBiquadProcess::beginWindow (juce::AudioBuffer<float>& window) noexcept
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1 || grain == nullptr)
        return false;

    float* left = window.getWritePointer (0);
    float* right = window.getNumChannels() > 1 ? window.getWritePointer (1) : nullptr;

    // A grain that is quiet on both sides, with filters that have decayed, costs nothing. What
    // filtering the silence would have done is kept, so the result does not depend on where the
    // host cut its blocks: the ramp-in from a silent first sample is no ramp at all, and the level
    // follower falls as it would have.
    if (isSilent (left, right, n))
    {
        primed = true;
        level = largerOf (level * std::pow (0.99999, (double) n), 0.0001);
        return false;
    }

    // mix, gain and skew stay as the onset set them for the grain's life: their sine, cosine and
    // powers are taken again only when one of them changes (to the bit; a zero's sign counts).
    const double settings[3] { mix, gain, skew };
    if (! sharesKnown || std::memcmp (settings, sharesOf, sizeof (settings)) != 0)
    {
        std::memcpy (sharesOf, settings, sizeof (settings));
        wetGain = std::sin (mix * 1.570796327);
        dryGain = std::cos (mix * 1.570796327);
        makeUpGain = std::pow (10.0, ((gain + 1.0) * 60.0 - 60.0) / 20.0);
        skewPower = std::exp2 (skew);
        sharesKnown = true;
    }

    if (! primed)
    {
        // Ramp the stages up to the first sample so the grain does not start with a step.
        useCentre (centreAt (grain->phases[0]));
        const Pair first { (double) left[0], right != nullptr ? (double) right[0] : 0.0 };
        Pair ramp[rampLength];
        for (int i = 0; i < rampLength; ++i)
            ramp[i] = throughFloat (first * Pair { rampSteps[(size_t) (2 * i)], rampSteps[(size_t) (2 * i + 1)] });
        runFixedStages (stages, usesWideVectors(), stageCount(), coefficients, ramp, rampLength);
        primed = true;
    }
    return true;
}

void Rendered_MovingBiquadProcess::process (juce::AudioBuffer<float>& window)
{
    if (! beginWindow (window))
        return;

    // The grain's windows are at most one chunk long; anything longer is taken a chunk at a time.
    const int n = window.getNumSamples();
    Chunk chunk;
    for (int done = 0; done < n; done += Rendered_Grain::maxChunk)
    {
        beginChunk (chunk, window, done, std::min (n - done, Rendered_Grain::maxChunk));
        runChunk (chunk);
        endChunk (chunk);
    }
}

void Rendered_MovingBiquadProcess::processPair (Rendered_MovingBiquadProcess& first, juce::AudioBuffer<float>& firstWindow,
                                                Rendered_MovingBiquadProcess& second, juce::AudioBuffer<float>& secondWindow)
{
#if defined(__GNUC__) && defined(__x86_64__)
    // Two single stages share one register; longer cascades already fill theirs alone.
    const auto pairable = [] (const Rendered_MovingBiquadProcess& p, const juce::AudioBuffer<float>& w)
    {
        return p.usesWideVectors() && p.stageCount() == 1 && w.getNumSamples() <= Rendered_Grain::maxChunk;
    };
    if (pairable (first, firstWindow) && pairable (second, secondWindow))
    {
        // Each snapshot's own steps in its own order; only the stage run is shared.
        const bool firstRuns = first.beginWindow (firstWindow);
        const bool secondRuns = second.beginWindow (secondWindow);
        if (firstRuns && secondRuns)
        {
            Chunk one, two;
            first.beginChunk (one, firstWindow, 0, firstWindow.getNumSamples());
            second.beginChunk (two, secondWindow, 0, secondWindow.getNumSamples());
            runPair (first, one, second, two);
            first.endChunk (one);
            second.endChunk (two);
            return;
        }
        for (auto [p, w, runs] : { std::tuple { &first, &firstWindow, firstRuns }, std::tuple { &second, &secondWindow, secondRuns } })
            if (runs)
            {
                Chunk chunk;
                p->beginChunk (chunk, *w, 0, w->getNumSamples());
                p->runChunk (chunk);
                p->endChunk (chunk);
            }
        return;
    }
#endif
    first.process (firstWindow);
    second.process (secondWindow);
}

#if defined(__GNUC__) && defined(__x86_64__)
void Rendered_MovingBiquadProcess::runPair (Rendered_MovingBiquadProcess& first, Chunk& one, Rendered_MovingBiquadProcess& second,
                                            Chunk& two) noexcept
{
    // A sweep's sections come from memory for every sample, and for two grains that costs as much
    // as running them apart: only two fixed sections share the register.
    if (one.moves || two.moves)
    {
        first.runChunk (one);
        second.runChunk (two);
        return;
    }
    runPairOfFixedStages (first.stages.data(), first.coefficients, one.wet, one.n, second.stages.data(), second.coefficients,
                          two.wet, two.n);
}
#endif

bool Rendered_MovingBiquadProcess::sharesStages() const noexcept
{
    return movement == 0.0 && stageCount() == 1 && usesWideVectors();
}

bool Rendered_MovingBiquadProcess::usesWideVectors() const noexcept
{
    return wideVectors && BiquadSolver::wideVectorsAvailable();
}

int Rendered_MovingBiquadProcess::stageCount() const noexcept
{
    return std::clamp (numStages, 1, maxStages);
}

void Rendered_MovingBiquadProcess::beginChunk (Chunk& c, juce::AudioBuffer<float>& window, int from, int n) noexcept
{
    c.left = window.getWritePointer (0) + from;
    c.right = window.getNumChannels() > 1 ? window.getWritePointer (1) + from : nullptr;
    c.phases = grain->phases.data() + from;
    c.n = n;
    c.count = stageCount();
    c.wide = usesWideVectors();
    const float* phases = c.phases;
    double* centres = c.centres;

    // Left and right run side by side in the two lanes of one vector; each lane does exactly the
    // arithmetic of its channel alone. A mono window's right lane runs on silence.
    static constexpr float noRight[Rendered_Grain::maxChunk] {};
    const float* rightIn = c.right != nullptr ? c.right : noRight;
    const bool still = movement == 0.0 && phasesOnGrain (phases, n);
    const Centres source = still ? Centres::still : (skewPower != 1.0 ? Centres::given : Centres::straight);
    if (still)
        centres[0] = centreAt (phases[0]);
    else if (source == Centres::given)
        for (int i = 0; i < n; ++i)
            centres[i] = centreAt (phases[i]);

    const auto start = [&] (auto run)
    {
        switch (source)
        {
            case Centres::still: return run.template operator()<Centres::still>();
            case Centres::given: return run.template operator()<Centres::given>();
            case Centres::straight: break;
        }
        return run.template operator()<Centres::straight>();
    };
#if defined(__GNUC__) && defined(__x86_64__)
    if (c.wide)
        c.moves = start ([&]<Centres s>() { return startChunkWide<s> (phases, centre, movement, c.left, rightIn, n, centres, c.wet); });
    else
#endif
        c.moves = start ([&]<Centres s>() { return startChunkPlain<s> (phases, centre, movement, c.left, rightIn, n, centres, c.wet); });

    if (! c.moves)
    {
        useCentre (centres[0]);
        return;
    }

#if defined(__GNUC__) && defined(__x86_64__)
    if (c.wide)
    {
        // Every sample's section in one vectorised solve.
        float frequencies[Rendered_Grain::maxChunk];
        frequenciesWide (centres, n, frequencies);
        solveSweptWide (c.sweep, sampleRateOrDefault(), frequencies, q, n, coefficients);
        lastCentre = centres[n - 1];
    }
#endif
}

double Rendered_MovingBiquadProcess::sampleRateOrDefault() const noexcept
{
    return timeInfo != nullptr ? (double) timeInfo->sampleRate : 44100.0;
}

void Rendered_MovingBiquadProcess::runChunk (Chunk& c) noexcept
{
    if (! c.moves)
    {
        runFixedStages (stages, c.wide, c.count, coefficients, c.wet, c.n);
        return;
    }

#if defined(__GNUC__) && defined(__x86_64__)
    if (c.wide)
    {
        runStagesWide (stages, c.count, c.sweep, c.wet, c.n);
        return;
    }
#endif
    float frequencies[Rendered_Grain::maxChunk];
    SweptSections sections;
    const int n = c.n;
    frequenciesPlain (c.centres, n, frequencies);
    BiquadSolver::solveBandPassRun (sampleRateOrDefault(), frequencies, q, n, sections.b0, sections.b2, sections.a1,
                                    sections.a2, false);
    runStages (stages, c.count, sections, c.wet, n);
    coefficients = { sections.b0[n - 1], 0.0, sections.b2[n - 1], sections.a1[n - 1], sections.a2[n - 1] };
    lastCentre = c.centres[n - 1];
}

void Rendered_MovingBiquadProcess::endChunk (Chunk& c) noexcept
{
    const int n = c.n;
    float dryLeft[Rendered_Grain::maxChunk], dryRight[Rendered_Grain::maxChunk];
    // One more than a chunk: the wide follower reads a pair of terms for each sample.
    double peaks[Rendered_Grain::maxChunk + 1], rises[Rendered_Grain::maxChunk + 1], falls[Rendered_Grain::maxChunk + 1];
    peaks[n] = rises[n] = falls[n] = 0.0;
    const auto firstPass = [&] (auto pass)
    {
        return pass (c.wet, n, makeUpGain, wetGain, dryGain, c.left, c.right, dryLeft, dryRight, peaks, rises, falls);
    };
    WetPass found;
#if defined(__GNUC__) && defined(__x86_64__)
    if (c.wide)
        found = c.right != nullptr ? firstPass (mixUnguardedWide<true>) : firstPass (mixUnguardedWide<false>);
    else
#endif
        found = c.right != nullptr ? firstPass (mixUnguardedPlain<true>) : firstPass (mixUnguardedPlain<false>);

    if (! found.bad)
    {
        // From a level and peaks at or below guardCandidate the follower cannot climb to where the
        // guard holds (above 10^-0.3, about 0.50119): each step is a weighted mean of the level
        // and the peak whose weights sum to 1 exactly, raised at most by two roundings of a
        // relative 2^-53, and the floor lies below; over a chunk of at most 256 steps it stays
        // below 0.5 (1 + 2^-53)^512 < 0.5 + 2^-43. Otherwise the follower's highest level says
        // whether the guard could have held.
        static_assert (Rendered_Grain::maxChunk <= 256);
        const bool bounded = level <= guardCandidate && ! found.loud;
        const auto follow = [&] (auto run)
        {
            double highest = 0.0;
            const double follower = run (level, peaks, rises, falls, n, highest);
            return std::pair { follower, highest };
        };
        std::pair<double, double> followed;
#if defined(__GNUC__) && defined(__x86_64__)
        if (c.wide)
            followed = bounded ? follow (followUnguardedWide<false>) : follow (followUnguardedWide<true>);
        else
#endif
            followed = bounded ? follow (followUnguardedPlain<false>) : follow (followUnguardedPlain<true>);
        if (bounded || followed.second <= guardCandidate)
        {
            level = followed.first;
            return;
        }
    }

    // The guard may hold somewhere, or a sample was not finite: the dry window again, and the
    // chunk's end taken sample by sample.
    std::copy (dryLeft, dryLeft + n, c.left);
    if (c.right != nullptr)
        std::copy (dryRight, dryRight + n, c.right);
    endGuardedChunk (c);
}

void Rendered_MovingBiquadProcess::endGuardedChunk (Chunk& c) noexcept
{
    float* left = c.left;
    float* right = c.right;
    const int n = c.n;
    const bool wide = c.wide;
    const Pair* wet = c.wet;
    const double makeUp = makeUpGain, wetShare = wetGain, dryShare = dryGain;

    float wetLeft[Rendered_Grain::maxChunk], wetRight[Rendered_Grain::maxChunk];
    double peaks[Rendered_Grain::maxChunk];
#if defined(__GNUC__) && defined(__x86_64__)
    const bool restart = wide ? gainWetWide (wet, n, makeUp, wetLeft, wetRight, peaks)
                              : gainWetPlain (wet, n, makeUp, wetLeft, wetRight, peaks);
#else
    const bool restart = gainWetPlain (wet, n, makeUp, wetLeft, wetRight, peaks);
#endif

    // The follower is the only part that goes sample by sample; it stays in a register for the
    // chunk. Until the guard first holds (in most chunks it never does) nothing else is kept;
    // from there on each sample's guard scale (1 when the guard is off) is kept for the mix.
    double follower = level;
    const auto follow = [&follower] (double peak)
    {
        follower = peak > follower ? riseKeeps * follower + riseTakes * peak : fallKeeps * follower + fallTakes * peak;
        follower = largerOf (follower, followerFloor);
    };
    const auto guardHolds = [] (double f)
    {
        return f > guardCandidate && largerOf (0.0, 20.0 * std::log10 (largerOf (1e-12, f)) + 60.0) / 60.0 > 0.9;
    };
    int unguarded = 0;
    for (; unguarded < n; ++unguarded)
    {
        follow (peaks[unguarded]);
        if (guardHolds (follower))
            break;
    }
    double scales[Rendered_Grain::maxChunk];
    const bool guarded = unguarded < n;
    if (guarded)
    {
        std::fill (scales, scales + unguarded, 1.0);
        scales[unguarded] = 0.9 / follower;
        for (int i = unguarded + 1; i < n; ++i)
        {
            follow (peaks[i]);
            scales[i] = guardHolds (follower) ? 0.9 / follower : 1.0;
        }
    }
    level = follower;

    const double* scaleOrNone = guarded ? scales : nullptr;
    for (auto [out, from] : { std::pair { left, wetLeft }, std::pair { right, wetRight } })
    {
        if (out == nullptr)
            continue;
#if defined(__GNUC__) && defined(__x86_64__)
        if (wide)
            mixWetWide (out, from, scaleOrNone, n, wetShare, dryShare);
        else
#endif
            mixWetPlain (out, from, scaleOrNone, n, wetShare, dryShare);
    }

    // A bad sample would otherwise ring in the stages for the rest of the grain.
    if (restart)
        stages.fill ({});
}
