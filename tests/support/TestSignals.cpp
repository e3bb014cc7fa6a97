/*
 * Writes repeatable signals into audio buffers and measures buffers afterwards, so a test can
 * compare what went in with what came out. The noise comes from a seeded xorshift generator, so
 * one seed gives the same samples on each run. fillPinkNoise filters what fillNoise writes, while
 * fillDrumLoop mixes its hits into one channel, scales that to the wanted peak and copies it to
 * each channel of the buffer.
 */
#include "tests/support/TestSignals.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace testsignals
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, double startSample)
{
    // The phase comes from the absolute position, so blocks join without a step: after 512 samples
    // from 0, the next call passes startSample 512.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (startSample + i) / sampleRate));
}

void fillNoise (juce::AudioBuffer<float>& buffer, uint32_t seed, float amplitude)
{
    // A state of 0 would stay 0 through each shift and xor, so seed 0 becomes 1. The state runs on
    // from one channel to the next, which makes the channels differ.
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

void fillDrumLoop (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, float amplitude)
{
    const int n = buffer.getNumSamples();
    std::vector<float> mix ((size_t) n, 0.0f);
    // An eighth is half a beat, 30 / bpm seconds: 12000 samples at 48000 Hz and 120 bpm.
    const double eighth = sampleRate * 30.0 / bpm;
    const double twoPi = juce::MathConstants<double>::twoPi;
    uint32_t state = 0x2545f491u;
    const auto white = [&state]
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state / 4294967295.0 * 2.0 - 1.0;
    };

    for (int hit = 0; hit * eighth < n; ++hit)
    {
        const auto start = (int) std::lround (hit * eighth);
        const int step = hit % 8; // eighths in a bar
        double phase = 0.0, previousNoise = 0.0;
        // A hit lasts up to 0.4 s, 19200 samples at 48000 Hz, so at 120 bpm it runs past the next
        // hit 12000 samples on; that is why hits are added into mix.
        for (int i = 0; start + i < n && i < (int) (0.4 * sampleRate); ++i)
        {
            const double t = i / sampleRate;
            double v = 0.0;
            if (step == 0 || step == 4) // kick: a sine falling from 150 to 50 Hz
            {
                // The pitch falls during the hit, so the phase is summed sample by sample;
                // multiplying the current frequency by t would sweep at the wrong rate.
                phase += twoPi * (50.0 + 100.0 * std::exp (-t / 0.03)) / sampleRate;
                v += std::sin (phase) * std::exp (-t / 0.15);
            }
            if (step == 2 || step == 6) // snare: a 190 Hz body under noise
                v += (0.4 * std::sin (twoPi * 190.0 * t) + 0.6 * white()) * std::exp (-t / 0.08);
            const double noise = white();
            v += 0.3 * (noise - previousNoise) * std::exp (-t / 0.015); // hat: differenced noise
            previousNoise = noise;
            mix[(size_t) (start + i)] += (float) v;
        }
    }

    float peak = 0.0f;
    for (float v : mix)
        peak = std::max (peak, std::abs (v));
    // A silent or empty mix has peak 0 and is written as zeros instead of being divided by 0.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < n; ++i)
            buffer.setSample (ch, i, peak > 0.0f ? amplitude * mix[(size_t) i] / peak : 0.0f);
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
    // The factor 2 / numSamples makes the result the tone's own amplitude over whole cycles: a
    // sine of 0.5 reads 0.5, whatever its phase. numSamples must be above 0.
    return 2.0 * std::sqrt (re * re + im * im) / numSamples;
}

float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float largest = 0.0f;
    // Sample i is compared with i - 1, so the step into from counts too: from 100 starts with
    // samples 99 and 100. Starting at 1 or later keeps i - 1 inside the buffer.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = std::max (1, from); i < std::min (to, buffer.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));
    return largest;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    const int end = std::min ({ to, a.getNumSamples(), b.getNumSamples() });
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = std::max (0, from); i < end; ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}
}
