#pragma once

#include "engine/DSPProcess.h"

// Whole-sample delay of N samples on channels 0 and 1.
class DSPFixedIntegerDelay : public DSPProcess
{
public:
    explicit DSPFixedIntegerDelay (int delaySamples);

    void render (juce::AudioBuffer<float>& buffer) override;
    void reset();

private:
    juce::AudioBuffer<float> line;
    int writeIndex = 0;
    int length;
};
