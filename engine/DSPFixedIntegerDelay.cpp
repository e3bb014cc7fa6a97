#include "engine/DSPFixedIntegerDelay.h"

DSPFixedIntegerDelay::DSPFixedIntegerDelay (int delaySamples)
    : line (2, juce::jmax (1, delaySamples)), length (juce::jmax (1, delaySamples))
{
    line.clear();
}

void DSPFixedIntegerDelay::render (juce::AudioBuffer<float>& buffer)
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    for (int i = 0; i < n; ++i)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* stored = line.getWritePointer (ch) + writeIndex;
            auto* sample = buffer.getWritePointer (ch) + i;
            std::swap (*stored, *sample);
        }

        writeIndex = (writeIndex + 1) % length;
    }
}

void DSPFixedIntegerDelay::reset()
{
    line.clear();
    writeIndex = 0;
}
