#pragma once

#include "engine/BiquadDF1.h"
#include "engine/BiquadSolver.h"

// Fourth-order Linkwitz-Riley section: the same Butterworth biquad applied twice.
class LR4
{
public:
    static constexpr double butterworthQ = 0.7071067811865476;

    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        first.setCoefficients (c);
        second.setCoefficients (c);
    }

    void configure (BiquadType type, double sampleRate, double frequency) noexcept
    {
        setCoefficients (BiquadSolver::solve (type, sampleRate, frequency, butterworthQ));
    }

    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        first.process (buffer);
        second.process (buffer);
    }

    // Zeroes the state of both biquads; the coefficients stay.
    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    const BiquadCoefficients& getCoefficients() const noexcept { return first.getCoefficients(); }

private:
    BiquadDF1 first, second;
};
