#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A block of the signal graph: renders a 2-channel sub-block (at most maxBlockSize samples) in
// place. Blocks are held by value by their owner and are never deleted through this base.
class DSPProcess
{
public:
    // The processor cuts host blocks into sub-blocks of at most this many samples.
    static constexpr int maxBlockSize = 256;

    virtual void render (juce::AudioBuffer<float>& buffer) = 0;

    // Sizes every work buffer for sub-blocks of up to maximumBlockSize samples, so that no
    // render reallocates whatever lengths follow each other. Before render, off the audio thread.
    virtual void prepare (int /*maximumBlockSize*/) {}

protected:
    ~DSPProcess() = default;
};
