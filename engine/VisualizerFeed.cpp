#include "engine/VisualizerFeed.h"

void VisualizerFeed::stagePhases (const float* phases, int n) noexcept
{
    stagedCount = phases == nullptr ? 0 : juce::jlimit (0, maxPhases, n);
    std::copy (phases, phases + stagedCount, stagedPhases.begin());
}

void VisualizerFeed::render (juce::AudioBuffer<float>& buffer)
{
    // Samples without staged phases have nothing to pair with and are left out; staged phases
    // are used once.
    const int n = juce::jmin (buffer.getNumSamples(), stagedCount);
    stagedCount = 0;

    if (n > 0 && buffer.getNumChannels() > 0)
        signal.write (stagedPhases.data(), buffer.getReadPointer (0), n);
}
