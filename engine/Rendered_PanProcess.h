#pragma once

#include "engine/Rendered_GAudioProcess.h"

#include <limits>

class Rendered_Grain;

// One grain's constant-power pan: 0 left only, 0.5 both at 0.7071, 1 right only.
class Rendered_PanProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override;

    Rendered_Grain* grain = nullptr;
    double pan = 0.5;

private:
    // The two gains for the pan they were worked out for: a grain keeps its pan for life, so
    // its later chunks reuse them.
    double gainsPan = std::numeric_limits<double>::quiet_NaN();
    float leftGain = 1.0f, rightGain = 0.0f;
};
