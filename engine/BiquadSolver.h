#pragma once

#include "engine/BiquadCoefficients.h"

// Second-order coefficients after the Audio EQ Cookbook, with frequency and Q held to the
// range in which the sections stay stable and meaningful.
class BiquadSolver
{
public:
    static constexpr double minFrequency = 20.0;
    static constexpr double maxFrequencyRatio = 0.49; // of the sample rate, just below Nyquist
    static constexpr double minQ = 0.1;
    static constexpr double maxQ = 100.0;

    // Identity coefficients for a sample rate that is not positive and finite, or for an
    // unknown type. A NaN frequency or Q is taken as the lower limit, never passed on.
    static BiquadCoefficients solve (BiquadType type, double sampleRate, double frequency, double q) noexcept;

    // Band-pass sections for n frequencies at once, for sweeps that need a new section every
    // sample: b0, b2, a1, a2 of each (b1 is 0), clamped as solve() clamps. The sine and cosine
    // come from a polynomial over the solver's own range instead of the library's, so the
    // coefficients agree with solve() to within a few units in the last place, not to the bit.
    // The machine's widest vectors give the same bits as the plain path, which
    // allowWideVectors = false forces.
    static void solveBandPassRun (double sampleRate, const float* frequencies, double q, int n,
                                  double* b0, double* b2, double* a1, double* a2,
                                  bool allowWideVectors = true) noexcept;

    // solveBandPassRun with every section written twice in a row (elements 2i and 2i + 1 of each
    // array hold section i), the layout of a run that reads both channels' sections as one
    // vector. The same values to the bit.
    static void solveBandPassRunTwice (double sampleRate, const float* frequencies, double q, int n,
                                       double* b0, double* b2, double* a1, double* a2,
                                       bool allowWideVectors = true) noexcept;

    // Whether this machine runs the four-double vector paths (decided once, when loaded).
    static bool wideVectorsAvailable() noexcept;

    // Clamp that rejects NaN (to the lower limit; std::clamp would let it through). The upper
    // limit is applied last, so it wins when a tiny sample rate puts it below the lower one.
    static double clampRejectingNaN (double v, double lo, double hi) noexcept
    {
        if (! (v > lo)) v = lo;
        return v < hi ? v : hi;
    }
};
