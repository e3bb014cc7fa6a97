#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A block of the signal graph: renders a 2-channel sub-block (at most maxBlockSize samples) in
// place. Blocks are held by value by their owner and are never deleted through this base.
class DSPProcess
{
public:
    // The processor cuts host blocks into sub-blocks of at most this many samples.
    static constexpr int maxBlockSize = 256;

    // Magnitudes at or below this count as silence wherever the engine skips work on quiet
    // signals. Compared in single precision it is 1e-20f, which no float lies above while
    // staying at or below 1e-20: both precisions draw the same line.
    static constexpr double silenceFloor = 1e-20;

    virtual void render (juce::AudioBuffer<float>& buffer) = 0;

    // Sizes every work buffer for sub-blocks of up to maximumBlockSize samples, so that no
    // render reallocates whatever lengths follow each other. Before render, off the audio thread.
    virtual void prepare (int /*maximumBlockSize*/) {}

protected:
    ~DSPProcess() = default;
};
