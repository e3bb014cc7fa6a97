#include "engine/Rendered_Grain.h"

#include <algorithm>

Rendered_Grain::Rendered_Grain()
    : phases ((size_t) maxChunk, 0.0f)
{
    processes.reserve ((size_t) maxProcesses);
}

void Rendered_Grain::process (juce::AudioBuffer<float>& mix)
{
    const int start = std::clamp (startInChunk, 0, maxChunk);
    // The phase vector holds one chunk: a longer mix buffer is never written past it.
    int n = std::min (mix.getNumSamples(), maxChunk) - start;

    if (n > 0)
    {
        const double increment = 1.0 / (double) length;
        for (int i = 0; i < n; ++i)
        {
            phases[(size_t) i] = (float) phase;
            phase += increment;
            if (phase > 1.0)
            {
                finished = true;
                n = i;
                break;
            }
        }
    }
    else
    {
        n = 0;
    }

    juce::AudioBuffer<float> window (mix.getArrayOfWritePointers(), std::min (2, mix.getNumChannels()), start, n);

    for (auto* snapshot : processes)
        snapshot->process (window);

    if (n > 0 && ! window.hasBeenCleared())
        window.applyGain (gain);

    startInChunk = 0;
}

void Rendered_Grain::free()
{
    for (auto* snapshot : processes)
        if (snapshot->release)
            snapshot->release();

    if (release)
        release();
}
