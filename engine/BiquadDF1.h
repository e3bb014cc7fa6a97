#pragma once

#include "engine/BiquadCoefficients.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstring>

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

    // Distinct filters over buffers that share no samples, each buffer left to the bit as its own
    // filter's process leaves it: the stereo buffers of up to maxQueued filters at a time run two
    // side by side, the next taking the place of one that ends.
    static constexpr int maxQueued = 16;
    static void processQueue (BiquadDF1* const* filters, juce::AudioBuffer<float>* const* buffers, int count) noexcept;

    // Zeroes the state; the coefficients stay.
    void reset() noexcept;

    // Scales the state, as if every input so far had been scaled by factor.
    void scaleState (double factor) noexcept;

    // Same coefficients and state to the bit: the two give the same output for the same input.
    bool sameAs (const BiquadDF1& other) const noexcept { return std::memcmp (this, &other, sizeof (BiquadDF1)) == 0; }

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

static_assert (std::is_trivially_copyable_v<BiquadDF1> && sizeof (BiquadDF1) == 13 * sizeof (double),
               "BiquadDF1::sameAs compares the bytes: doubles only, no padding");
