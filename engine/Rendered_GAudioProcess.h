#pragma once

#include "engine/Poolable.h"

#include <juce_audio_basics/juce_audio_basics.h>

class Rendered_AmpProcess;
class Rendered_BiquadProcess;
class Rendered_MovingBiquadProcess;

// A per-grain snapshot of one process: it works in place on the grain's window of the chunk.
class Rendered_GAudioProcess : public Poolable
{
public:
    virtual void process (juce::AudioBuffer<float>& window) = 0;

    // What a grain asks of its snapshots once, when it is made, to render them in stages: the
    // snapshot as a low-pass, as a moving band-pass or as the amplitude step, and whether it
    // writes every sample of the window (the history read does).
    virtual Rendered_BiquadProcess* asLowPass() noexcept { return nullptr; }
    virtual Rendered_MovingBiquadProcess* asMovingBandPass() noexcept { return nullptr; }
    virtual Rendered_AmpProcess* asAmp() noexcept { return nullptr; }
    virtual bool fillsWindow() const noexcept { return false; }
};
