#include "engine/DSPFixedIntegerDelay.h"

#include <algorithm>

DSPFixedIntegerDelay::DSPFixedIntegerDelay (int delaySamples)
    : line (2, juce::jmax (1, delaySamples)), length (juce::jmax (1, delaySamples))
{
    line.clear();
}

void DSPFixedIntegerDelay::render (juce::AudioBuffer<float>& buffer)
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    if (n >= length && length <= maxBlockSize)
    {
        // A block at least a line long: the line comes out first, the block moves up by the
        // line's length, and the block's last samples become the line; three copies instead of
        // a trade per sample.
        const int next = (writeIndex + n) % length;
        for (int ch = 0; ch < channels; ++ch)
        {
            float* data = buffer.getWritePointer (ch);
            float* stored = line.getWritePointer (ch);
            float tail[maxBlockSize];
            std::copy (data + n - length, data + n, tail);
            std::copy_backward (data, data + n - length, data + n);
            std::copy (stored + writeIndex, stored + length, data);
            std::copy (stored, stored + writeIndex, data + length - writeIndex);
            std::copy (tail, tail + length - next, stored + next);
            std::copy (tail + length - next, tail + length, stored);
        }
        writeIndex = next;
        return;
    }

    // Each sample trades places with the one stored a line length ago, in runs up to the end of
    // the line.
    for (int i = 0; i < n;)
    {
        const int run = juce::jmin (n - i, length - writeIndex);
        for (int ch = 0; ch < channels; ++ch)
        {
            float* stored = line.getWritePointer (ch) + writeIndex;
            float* sample = buffer.getWritePointer (ch) + i;
            std::swap_ranges (stored, stored + run, sample);
        }
        i += run;
        writeIndex += run;
        if (writeIndex == length)
            writeIndex = 0;
    }
}

void DSPFixedIntegerDelay::reset()
{
    line.clear();
    writeIndex = 0;
}
