#pragma once

#include "engine/Rendered_GAudioProcess.h"

class CircularBuffer;
class Rendered_Grain;

// One grain's read of the input history: where it reads, at what pitch and speed, which way.
class Rendered_TDReadProcess : public Rendered_GAudioProcess
{
public:
    // Fills the window from the history; the pitch glides linearly in octaves from
    // pitch - pitchMovement at the grain's phase 0 to pitch + pitchMovement at phase 1.
    void process (juce::AudioBuffer<float>& window) override;
    bool fillsWindow() const noexcept override { return true; }

    Rendered_Grain* grain = nullptr;
    double readPosition = 0.0;
    double pitch = 0.0;
    double readRate = 1.0;
    double pitchMovement = 0.0;
    bool reverse = false;
    CircularBuffer* circularBuffer = nullptr;
};
