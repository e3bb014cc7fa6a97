#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <cstdint>

// Reference signals for DSP tests.
namespace testsignals
{
void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude = 0.5f, double startSample = 0.0);
void fillNoise (juce::AudioBuffer<float>& buffer, uint32_t seed, float amplitude = 0.5f);
// Pink noise (about -3 dB per octave), each channel its own draw; peaks stay near amplitude.
void fillPinkNoise (juce::AudioBuffer<float>& buffer, uint32_t seed, float amplitude = 0.5f);
// A drum loop at a tempo: a kick on beats 1 and 3, a snare on 2 and 4 and a closed hat on
// every eighth, the same in both channels, the loudest hit peaking at amplitude.
void fillDrumLoop (juce::AudioBuffer<float>& buffer, double sampleRate, double bpm, float amplitude = 0.5f);
void fillImpulse (juce::AudioBuffer<float>& buffer, int position, float amplitude = 1.0f);

bool allFinite (const juce::AudioBuffer<float>& buffer);
double rms (const float* data, int numSamples);
// Magnitude of one frequency in a signal, by correlation with a sine and a cosine.
double toneMagnitude (const float* data, int numSamples, double frequency, double sampleRate);
// The largest change from one sample to the next in [from, to) of any channel: a click shows
// as a step far above the signal's own.
float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to);
// The largest difference between two renders, sample by sample, in [from, to) of the channels
// both have.
float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to);
}
