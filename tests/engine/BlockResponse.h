#pragma once

#include "tests/support/TestSignals.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <cctype>
#include <cmath>
#include <string>
#include <functional>
#include <vector>

// Helpers for measuring chain blocks the way the processor drives them: 2-channel chunks of
// at most 256 samples.
namespace blockresponse
{
using RenderFunction = std::function<void (juce::AudioBuffer<float>&)>;

// Feeds a whole signal through a render function in chunks and returns what came out.
inline juce::AudioBuffer<float> renderInChunks (const RenderFunction& render, const juce::AudioBuffer<float>& input, int chunk = 256)
{
    juce::AudioBuffer<float> output (input.getNumChannels(), input.getNumSamples());
    juce::AudioBuffer<float> part (input.getNumChannels(), chunk);

    for (int pos = 0; pos < input.getNumSamples(); pos += chunk)
    {
        const int n = juce::jmin (chunk, input.getNumSamples() - pos);
        part.setSize (input.getNumChannels(), n, false, false, true);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            part.copyFrom (ch, 0, input, ch, pos, n);
        render (part);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            output.copyFrom (ch, pos, part, ch, 0, n);
    }

    return output;
}

// A stereo sine long enough to settle, followed by one second to measure on. With an integer
// frequency and an integer sample rate the measured second holds whole cycles, so the tone
// correlation has no leakage.
inline juce::AudioBuffer<float> settlingSine (double frequency, double sampleRate, double settleSeconds = 0.5)
{
    juce::AudioBuffer<float> sine (2, (int) (sampleRate * (settleSeconds + 1.0)));
    testsignals::fillSine (sine, frequency, sampleRate, 0.5f);
    return sine;
}

// Gain in dB at one frequency, measured on the last second of an output produced from
// settlingSine (channel 0).
inline double steadyGainDb (const juce::AudioBuffer<float>& output, double frequency, double sampleRate)
{
    const int measured = (int) sampleRate;
    const int start = output.getNumSamples() - measured;
    const double magnitude = testsignals::toneMagnitude (output.getReadPointer (0) + start, measured, frequency, sampleRate);
    return 20.0 * std::log10 (magnitude / 0.5);
}

// A test-name-safe form of a case description: letters and digits only.
inline std::string caseName (const std::string& description)
{
    std::string name;
    for (char c : description)
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

// Integer frequencies spaced evenly on a log scale.
inline std::vector<double> logFrequencies (double from, double to, int count)
{
    std::vector<double> result;
    for (int i = 0; i < count; ++i)
        result.push_back (std::round (from * std::pow (to / from, (double) i / (count - 1))));
    return result;
}
}
