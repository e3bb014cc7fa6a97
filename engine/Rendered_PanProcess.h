#pragma once

#include "engine/Rendered_GAudioProcess.h"

class Rendered_Grain;

// One grain's constant-power pan: 0 left only, 0.5 both at 0.7071, 1 right only.
class Rendered_PanProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override;

    Rendered_Grain* grain = nullptr;
    double pan = 0.5;
};
