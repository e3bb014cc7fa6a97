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

    // Two grains' filters at once; each window comes out as its own process leaves it.
    static void processPair (Rendered_BiquadProcess& first, juce::AudioBuffer<float>& firstWindow,
                             Rendered_BiquadProcess& second, juce::AudioBuffer<float>& secondWindow) noexcept
    {
        BiquadDF1::processPair (first.filter, firstWindow, second.filter, secondWindow);
    }

    BiquadType type = BiquadType::LowPass;
    BiquadDF1 filter;
    Rendered_Grain* grain = nullptr;
};
