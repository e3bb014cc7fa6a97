#pragma once

#include "engine/DSPProcess.h"
#include <cmath>

// Fixed gain in decibels; the owner sets the field.
class DSPGain : public DSPProcess
{
public:
    float gain = 0.0f;

    void render (juce::AudioBuffer<float>& buffer) override
    {
        buffer.applyGain ((float) std::pow (10.0, (double) gain / 20.0));
    }
};
