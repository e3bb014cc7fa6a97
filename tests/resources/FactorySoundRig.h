#pragma once

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// Renders a factory preset and measures what its pack's name promises.
namespace factorysound
{
// One generated preset of the build's factory content.
struct FactoryPreset
{
    juce::String pack, name;
    juce::File file;
    juce::String text;
    juce::var object;
};

// Test names and messages show the pack and name.
void PrintTo (const FactoryPreset& preset, std::ostream* os);

// "Pack_Name" with everything but letters, digits and underscores left out.
std::string presetTestName (const ::testing::TestParamInfo<FactoryPreset>& info);

// The factory content the build generated (build/factory/content).
juce::File contentFolder();
// Every generated preset, in the library's pack order and then by name.
std::vector<FactoryPreset> loadFactoryPresets();

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
// The processor's tempo when no host plays: every beat length below follows from it.
constexpr double bpm = 130.0;

// A fresh processor on the preset's state, fed the input in 256-sample blocks at 48 kHz unless
// told otherwise, with the safety limiter on or off.
juce::AudioBuffer<float> render (const juce::var& presetState, const juce::AudioBuffer<float>& input, bool safetyLimiter = true,
                                 double rate = sampleRate, int blocks = blockSize);

// How a host plays the plug-in: its rate, and the tempo of a play head that plays from the start,
// or no play head at all (the processor then keeps its own 130 BPM).
struct HostPlay
{
    double rate;
    std::optional<double> tempo;

    std::string describe() const;
};

// A fresh processor on the preset's state, played by the host in 256-sample blocks.
juce::AudioBuffer<float> render (const juce::var& presetState, const juce::AudioBuffer<float>& input, const HostPlay& host);

juce::AudioBuffer<float> pinkNoiseThenSilence (double noiseSeconds, double silenceSeconds, bool mono);
juce::AudioBuffer<float> sine (double frequency, double seconds);
// White noise peaking near 0.5.
juce::AudioBuffer<float> whiteNoise (double seconds);
// A sine of the given peak level in dBFS.
juce::AudioBuffer<float> sineAt (double frequency, double seconds, double peakDb);
// A drum loop at the processor's tempo, peaking at -6 dBFS.
juce::AudioBuffer<float> drumLoop (double seconds);
// A 10 ms burst of noise on every beat.
juce::AudioBuffer<float> clickPerBeat (double seconds);

double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length);
double peakDb (const juce::AudioBuffer<float>& buffer);
// Seconds after `start` until the 50 ms level stays below -60 dBFS.
double tailSeconds (const juce::AudioBuffer<float>& buffer, int start);
// Correlation of left and right over a range.
double stereoCorrelation (const juce::AudioBuffer<float>& buffer, int start, int length);
// Share of the mono sum's energy over 2^17 samples from start that lies within a semitone of
// any of the frequencies (Hann-windowed spectrum).
double bandShareNear (const juce::AudioBuffer<float>& buffer, int start, const std::vector<double>& frequencies);
// Onsets per second: 5 ms frames whose level rises 12 dB above the frame 10 ms earlier and
// reaches -40 dBFS; a new onset counts 40 ms after the last at the earliest.
double onsetsPerSecond (const juce::AudioBuffer<float>& buffer, int start, int length);
// RMS of the mono sum in consecutive frames of frameSamples.
std::vector<double> envelope (const juce::AudioBuffer<float>& buffer, int frameSamples);
// Pearson correlation of a[aStart ...] and b[bStart ...] over length values.
double correlation (const std::vector<double>& a, size_t aStart, const std::vector<double>& b, size_t bStart, size_t length);
}
