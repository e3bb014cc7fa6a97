#pragma once

#include "core/PluginProcessor.h"

// Prepares the processor for stereo at the rate and block size given, then feeds it the input in
// blocks of that size, as a host plays it, and returns what came out.
inline juce::AudioBuffer<float> renderThrough (GranularEffectAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                               double rate, int blockSize)
{
    processor.setPlayConfigDetails (2, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, output.getNumSamples() - pos);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, output, ch, pos, n);
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, pos, block, ch, 0, n);
    }
    return output;
}
