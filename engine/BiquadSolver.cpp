#include "engine/BiquadSolver.h"

#include <cmath>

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

