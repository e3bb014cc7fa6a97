#pragma once

#include "engine/Rendered_GAudioProcess.h"

class Rendered_Grain;

// One grain's window and level: a Hann window over the grain's phase, and "amp" from -60 dB
// (0) to 0 dB (1).
class Rendered_AmpProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override;

    Rendered_Grain* grain = nullptr;
    double amp = 1.0;
};
