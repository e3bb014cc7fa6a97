#pragma once

#include "engine/BiquadCoefficients.h"

#include <juce_audio_basics/juce_audio_basics.h>

template <int N>
class StereoBiquadRun;

// Direct-form-I biquad for two channels, computed in double on float buffers.
class BiquadDF1
{
public:
    void setCoefficients (const BiquadCoefficients& c) noexcept { coefficients = c; }
    const BiquadCoefficients& getCoefficients() const noexcept { return coefficients; }

    // Channel 0, and channel 1 when present; further channels are left alone. A sample that
    // comes out non-finite (NaN or infinite input) is written as 0 and restarts that channel
    // from silence, so one bad sample cannot poison the filter for good.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Zeroes the state; the coefficients stay.
    void reset() noexcept;

private:
    template <int N>
    friend class StereoBiquadRun;

    struct ChannelState
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    BiquadCoefficients coefficients;
    ChannelState state[2];
};
