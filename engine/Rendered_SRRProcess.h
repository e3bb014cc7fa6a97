#pragma once

#include "engine/Rendered_GAudioProcess.h"

// One grain's sample-and-hold: each channel holds a sample every `period` samples (a fractional
// grid) and mixes the held value with the live one in between.
class Rendered_SRRProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override;

    float periodLeft = 1.0f, periodRight = 1.0f;
    float counterLeft = 1.0f, counterRight = 1.0f;
    float heldLeft = 0.0f, heldRight = 0.0f;
    float mix = 1.0f;
};
