#pragma once

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <cmath>

// Stereo noise through a prepared processor in 256-sample host blocks, as a host plays it;
// returns the number of samples rendered (whole blocks).
inline long renderNoise (GranularEffectAudioProcessor& processor, double sampleRate, double seconds)
{
    juce::AudioBuffer<float> noise (2, 256);
    juce::MidiBuffer midi;
    const long blocks = (long) std::ceil (seconds * sampleRate / 256.0);
    for (long b = 0; b < blocks; ++b)
    {
        testsignals::fillNoise (noise, (uint32_t) b + 1);
        processor.processBlock (noise, midi);
    }
    return blocks * 256;
}
