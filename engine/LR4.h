#pragma once

#include "engine/BiquadDF1.h"
#include "engine/BiquadSolver.h"
#include "engine/StereoBiquadRun.h"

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

    // Channels 0 and 1, both sections in one pass (BiquadDF1::process twice, to the bit).
    void process (juce::AudioBuffer<float>& buffer) noexcept
    {
        const StereoChannels io (buffer);
        if (io.empty())
            return;

        StereoBiquadRun<2> run (sections(), io.stereo);
        run.process (io.left, io.right, io.numSamples);
    }

    // The two sections in signal order, for runs that chain them with others.
    std::array<BiquadDF1*, 2> sections() noexcept { return { &first, &second }; }

    // Zeroes the state of both biquads; the coefficients stay.
    void reset() noexcept
    {
        first.reset();
        second.reset();
    }

    // Scales the state of both biquads, as if every input so far had been scaled by factor.
    void scaleState (double factor) noexcept
    {
        first.scaleState (factor);
        second.scaleState (factor);
    }

    const BiquadCoefficients& getCoefficients() const noexcept { return first.getCoefficients(); }

    bool sameAs (const LR4& other) const noexcept { return first.sameAs (other.first) && second.sameAs (other.second); }

private:
    BiquadDF1 first, second;
};
