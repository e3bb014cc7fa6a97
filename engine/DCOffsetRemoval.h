#pragma once

#include "engine/DSPProcess.h"

// One-pole DC blocker (pole at 0.999) on channels 0 and 1.
class DCOffsetRemoval : public DSPProcess
{
public:
    DCOffsetRemoval() = default;

    // A sample that comes out non-finite is written as 0 and restarts its channel from silence.
    void render (juce::AudioBuffer<float>& buffer) override;

    // Zeroes the state of both channels (the history clearing).
    void reset() noexcept;

    // Scales the state of both channels, as if every input so far had been scaled by factor.
    void scaleState (double factor) noexcept;

private:
    struct ChannelState
    {
        float previousInput = 0.0f;
        float previousOutput = 0.0f;
    };

    ChannelState state[2];
};
