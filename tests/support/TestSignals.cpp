#include "tests/support/TestSignals.h"
#include <cmath>

namespace testsignals
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, double startSample)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / sampleRate));
}

void fillNoise (juce::AudioBuffer<float>& buffer, uint32_t seed, float amplitude)
{
    uint32_t state = seed == 0 ? 1u : seed;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            buffer.setSample (ch, i, amplitude * ((float) (state / 4294967295.0) * 2.0f - 1.0f));
        }
}

void fillPinkNoise (juce::AudioBuffer<float>& buffer, uint32_t seed, float amplitude)
{
    fillNoise (buffer, seed, 1.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // Paul Kellet's economy filter: three one-pole sections summed with the white input.
        double b0 = 0.0, b1 = 0.0, b2 = 0.0;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const double white = buffer.getSample (ch, i);
            b0 = 0.99765 * b0 + white * 0.0990460;
            b1 = 0.96300 * b1 + white * 0.2965164;
            b2 = 0.57000 * b2 + white * 1.0526913;
            buffer.setSample (ch, i, amplitude * (float) ((b0 + b1 + b2 + white * 0.1848) * 0.25));
        }
    }
}

void fillImpulse (juce::AudioBuffer<float>& buffer, int position, float amplitude)
{
    buffer.clear();
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (position >= 0 && position < buffer.getNumSamples())
            buffer.setSample (ch, position, amplitude);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

double rms (const float* data, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) data[i] * data[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

double toneMagnitude (const float* data, int numSamples, double frequency, double sampleRate)
{
    double re = 0.0, im = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        const double phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
        re += data[i] * std::cos (phase);
        im += data[i] * std::sin (phase);
    }
    return 2.0 * std::sqrt (re * re + im * im) / numSamples;
}
}
