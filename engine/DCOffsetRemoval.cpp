#include "engine/DCOffsetRemoval.h"

#include <cmath>

void DCOffsetRemoval::render (juce::AudioBuffer<float>& buffer)
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto s = state[ch];

        for (int i = 0; i < n; ++i)
        {
            const float x = data[i];
            const float y = x - s.previousInput + 0.999f * s.previousOutput;

            if (! std::isfinite (y))
            {
                s = {};
                data[i] = 0.0f;
                continue;
            }

            data[i] = y;
            s.previousInput = x;
            s.previousOutput = y;
        }

        state[ch] = s;
    }
}

void DCOffsetRemoval::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
