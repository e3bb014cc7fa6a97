#pragma once

#include "engine/BiquadDF1.h"
#include "engine/Rendered_GAudioProcess.h"

class Rendered_Grain;

// One grain's static low-pass, with its own filter state for the grain's life.
class Rendered_BiquadProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override { filter.process (window); }
    Rendered_BiquadProcess* asLowPass() noexcept override { return this; }


    BiquadType type = BiquadType::LowPass;
    BiquadDF1 filter;
    Rendered_Grain* grain = nullptr;
};
