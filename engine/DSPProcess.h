#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A block of the signal graph: renders a 2-channel sub-block (at most 256 samples) in place.
// Blocks are held by value by their owner and are never deleted through this base.
class DSPProcess
{
public:
    virtual void render (juce::AudioBuffer<float>& buffer) = 0;

protected:
    ~DSPProcess() = default;
};
