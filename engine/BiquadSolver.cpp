#include "engine/BiquadSolver.h"
#include "engine/CpuFeatures.h"

#include <cmath>

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
#endif

// The loops here have selects and conversions that the compiler only turns into vector code when
// it may evaluate them on every lane; that changes no value (and no code here reads the
// floating-point status flags).
#pragma GCC optimize ("no-trapping-math")

namespace
{
struct SectionTerms
{
    double alpha, k, c;
};

SectionTerms termsFor (double sampleRate, double frequency, double q) noexcept
{
    const double f = BiquadSolver::clampRejectingNaN (frequency, BiquadSolver::minFrequency,
                                                      BiquadSolver::maxFrequencyRatio * sampleRate);
    const double w = 6.2831853 * f / sampleRate;
    const double qc = BiquadSolver::clampRejectingNaN (q, BiquadSolver::minQ, BiquadSolver::maxQ);
    const double alpha = std::sin (w) / (2.0 * qc);
    return { alpha, 1.0 / (1.0 + alpha), std::cos (w) };
}

#if defined(__GNUC__) && defined(__x86_64__)
using Quad = double __attribute__ ((vector_size (32)));
#endif

// sin and cos of w for 0 <= w <= pi, the only angles the solver makes (the frequency stays at or
// below 0.49 of the rate): w is brought to within pi/4 of a multiple of pi/2 (a two-part pi/2,
// so the reduction is exact to double precision) and the kernels are the classic minimax ones,
// good to about one unit in the last place. Written without branches so the loop vectorises; on
// four-double vectors each lane does what the plain path does for its sample.
constexpr double twoOverPi = 6.36619772367581382433e-01;

// The quadrant of w: the whole part of w 2/pi + 0.5, the same value whether truncated through an
// int or rounded toward zero as a double (w is neither negative nor NaN). The double keeps the
// vector comparisons in whole registers; the plain path, without that rounding instruction, goes
// through int.
__attribute__ ((always_inline)) inline double quadrantOf (double w) noexcept { return (double) (int) (w * twoOverPi + 0.5); }
#if defined(__GNUC__) && defined(__x86_64__)
__attribute__ ((target ("avx2"), always_inline)) inline void quadrantOf (const Quad& w, Quad& quadrant) noexcept
{
    quadrant = (Quad) _mm256_round_pd ((__m256d) (w * twoOverPi + 0.5), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}
#endif

template <typename T>
__attribute__ ((always_inline)) inline void sinCosUpToPi (const T& w, const T& quadrant, T& sine, T& cosine) noexcept
{
    constexpr double halfPiHigh = 1.57079632673412561417e+00;
    constexpr double halfPiLow = 6.07710050650619224932e-11;
    const T r = (w - quadrant * halfPiHigh) - quadrant * halfPiLow;
    const T z = r * r;

    const T s = r + r * z * (-1.66666666666666324348e-01 + z * (8.33333333332248946124e-03
                  + z * (-1.98412698298579493134e-04 + z * (2.75573137070700676789e-06
                  + z * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10)))));
    const T c = 1.0 - 0.5 * z + z * z * (4.16666666666666019037e-02 + z * (-1.38888888888741095749e-03
                  + z * (2.48015872894767294178e-05 + z * (-2.75573143513906633035e-07
                  + z * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11)))));

    // quadrant 0: (s, c); 1: (c, -s); 2: (-s, -c). One condition per select, so each is a
    // single blend once vectorised.
    sine = -s;
    cosine = -c;
    sine = quadrant == 1.0 ? c : sine;
    cosine = quadrant == 1.0 ? -s : cosine;
    sine = quadrant == 0.0 ? s : sine;
    cosine = quadrant == 0.0 ? c : cosine;
}

bool usableRate (double sampleRate) noexcept
{
    return sampleRate > 0.0 && std::isfinite (sampleRate);
}
}

BiquadCoefficients BiquadSolver::solve (BiquadType type, double sampleRate, double frequency, double q) noexcept
{
    const BiquadCoefficients neutral;

    if (! usableRate (sampleRate))
        return neutral;

    const auto [alpha, k, c] = termsFor (sampleRate, frequency, q);
    BiquadCoefficients r;

    switch (type)
    {
        case BiquadType::LowPass:
            r.b0 = 0.5 * (1.0 - c) * k;
            r.b1 = (1.0 - c) * k;
            r.b2 = 0.5 * (1.0 - c) * k;
            break;
        case BiquadType::HighPass:
            r.b0 = 0.5 * (1.0 + c) * k;
            r.b1 = -(1.0 + c) * k;
            r.b2 = 0.5 * (1.0 + c) * k;
            break;
        case BiquadType::BandPass:
            r.b0 = alpha * k;
            r.b1 = 0.0;
            r.b2 = -alpha * k;
            break;
        case BiquadType::Notch:
            r.b0 = k;
            r.b1 = -2.0 * c * k;
            r.b2 = k;
            break;
        default:
            return neutral;
    }

    r.a1 = -2.0 * c * k;
    r.a2 = (1.0 - alpha) * k;
    return r;
}


namespace
{
// The run solver's body; inlined into a plain and a wide-vector version that do the same
// operations in the same order (no fused multiply-adds), so both give the same bits. Each
// section is written `Copies` times in a row.
template <int Copies>
__attribute__ ((always_inline)) inline void solveRun (double sampleRate, const float* frequencies, double qc, int n,
                                                      double* b0, double* b2, double* a1, double* a2) noexcept
{
    const double top = BiquadSolver::maxFrequencyRatio * sampleRate;
    const double twoQ = 2.0 * qc;
    for (int i = 0; i < n; ++i)
    {
        double f = (double) frequencies[i];
        f = f > BiquadSolver::minFrequency ? f : BiquadSolver::minFrequency; // NaN to the lower limit
        f = f < top ? f : top;
        const double w = 6.2831853 * f / sampleRate;
        double sine, cosine;
        sinCosUpToPi (w, quadrantOf (w), sine, cosine);
        const double alpha = sine / twoQ;
        const double k = 1.0 / (1.0 + alpha);
        for (int copy = 0; copy < Copies; ++copy)
        {
            b0[Copies * i + copy] = alpha * k;
            b2[Copies * i + copy] = -alpha * k;
            a1[Copies * i + copy] = -2.0 * cosine * k;
            a2[Copies * i + copy] = (1.0 - alpha) * k;
        }
    }
}

template <int Copies>
void solveRunPlain (double sampleRate, const float* frequencies, double qc, int n, double* b0, double* b2, double* a1,
                    double* a2) noexcept
{
    solveRun<Copies> (sampleRate, frequencies, qc, n, b0, b2, a1, a2);
}

#if defined(__GNUC__) && defined(__x86_64__)
template <int Copies>
__attribute__ ((target ("avx2"))) void solveRunAvx2 (double sampleRate, const float* frequencies, double qc, int n,
                                                     double* b0, double* b2, double* a1, double* a2) noexcept
{
    solveRun<Copies> (sampleRate, frequencies, qc, n, b0, b2, a1, a2);
}

// solveRun<2> four sections a step on whole vectors: the compiler's own vectorising of it widens
// masks from whole numbers and spends a fifth more. Each lane does solveRun's operations in its
// order: max (f, low) is f > low ? f : low and min (f, top) is f < top ? f : top, NaN included,
// and (-alpha) k is -(alpha k).
template <>
__attribute__ ((target ("avx2"))) void solveRunAvx2<2> (double sampleRate, const float* frequencies, double qc, int n,
                                                        double* b0, double* b2, double* a1, double* a2) noexcept
{
    const Quad low = (Quad) _mm256_set1_pd (BiquadSolver::minFrequency);
    const Quad top = (Quad) _mm256_set1_pd (BiquadSolver::maxFrequencyRatio * sampleRate);
    const double twoQ = 2.0 * qc;
    const auto twice = [] (double* to, Quad x) __attribute__ ((target ("avx2")))
    {
        _mm256_storeu_pd (to, _mm256_permute4x64_pd ((__m256d) x, 0x50));
        _mm256_storeu_pd (to + 4, _mm256_permute4x64_pd ((__m256d) x, 0xfa));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        Quad f = (Quad) _mm256_cvtps_pd (_mm_loadu_ps (frequencies + i));
        f = (Quad) _mm256_max_pd ((__m256d) f, (__m256d) low);
        f = (Quad) _mm256_min_pd ((__m256d) f, (__m256d) top);
        const Quad w = 6.2831853 * f / sampleRate;
        Quad quadrant, sine, cosine;
        quadrantOf (w, quadrant);
        sinCosUpToPi (w, quadrant, sine, cosine);
        const Quad alpha = sine / twoQ;
        const Quad k = 1.0 / (1.0 + alpha);
        const Quad numerator = alpha * k;
        twice (b0 + 2 * i, numerator);
        twice (b2 + 2 * i, -numerator);
        twice (a1 + 2 * i, -2.0 * cosine * k);
        twice (a2 + 2 * i, (1.0 - alpha) * k);
    }
    solveRun<2> (sampleRate, frequencies + i, qc, n - i, b0 + 2 * i, b2 + 2 * i, a1 + 2 * i, a2 + 2 * i);
}

// Decided when the library loads, never on the audio thread.
const bool machineHasAvx2 = CpuFeatures::hasAvx2();
#else
constexpr bool machineHasAvx2 = false;
#endif

template <int Copies>
void solveBandPassRunIn (double sampleRate, const float* frequencies, double q, int n, double* b0, double* b2, double* a1,
                         double* a2, bool allowWideVectors) noexcept
{
    if (! usableRate (sampleRate))
    {
        for (int i = 0; i < Copies * n; ++i)
        {
            b0[i] = 1.0;
            b2[i] = a1[i] = a2[i] = 0.0;
        }
        return;
    }

    const double qc = BiquadSolver::clampRejectingNaN (q, BiquadSolver::minQ, BiquadSolver::maxQ);
#if defined(__GNUC__) && defined(__x86_64__)
    if (allowWideVectors && machineHasAvx2)
    {
        solveRunAvx2<Copies> (sampleRate, frequencies, qc, n, b0, b2, a1, a2);
        return;
    }
#endif
    solveRunPlain<Copies> (sampleRate, frequencies, qc, n, b0, b2, a1, a2);
}
}

bool BiquadSolver::wideVectorsAvailable() noexcept
{
    return machineHasAvx2;
}

void BiquadSolver::solveBandPassRun (double sampleRate, const float* frequencies, double q, int n,
                                     double* b0, double* b2, double* a1, double* a2, bool allowWideVectors) noexcept
{
    solveBandPassRunIn<1> (sampleRate, frequencies, q, n, b0, b2, a1, a2, allowWideVectors);
}

void BiquadSolver::solveBandPassRunTwice (double sampleRate, const float* frequencies, double q, int n,
                                          double* b0, double* b2, double* a1, double* a2, bool allowWideVectors) noexcept
{
    solveBandPassRunIn<2> (sampleRate, frequencies, q, n, b0, b2, a1, a2, allowWideVectors);
}
