#pragma once

#include "engine/Poolable.h"

#include <juce_audio_basics/juce_audio_basics.h>

// A per-grain snapshot of one process: it works in place on the grain's window of the chunk.
class Rendered_GAudioProcess : public Poolable
{
public:
    virtual void process (juce::AudioBuffer<float>& window) = 0;
};
