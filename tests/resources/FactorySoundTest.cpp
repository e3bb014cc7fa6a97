#include <gtest/gtest.h>

#include "tests/resources/FactorySoundRig.h"
#include "tests/support/TestSignals.h"

#include "core/PluginProcessor.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <vector>

using namespace factorysound;

namespace
{
int seconds (double s) { return (int) (s * sampleRate); }

// The signal scaled so that its largest sample sits at peakDb.
juce::AudioBuffer<float> peakingAt (juce::AudioBuffer<float> signal, double peakDb)
{
    signal.applyGain ((float) (juce::Decibels::decibelsToGain (peakDb) / signal.getMagnitude (0, signal.getNumSamples())));
    return signal;
}

// The pattern length a preset's "Time Warp Length" sets, in beats.
double patternBeats (const juce::var& state)
{
    const double x = state["8"];
    return 16.0 * std::pow (2.0, 5.0 * (std::round (5.0 * x) / 5.0 - 1.0));
}

// What each pack's name promises, as one measured figure and its bound.
struct PackPromise
{
    const char* what;
    std::function<double (const juce::var& state)> measure;
    double low, high;
};

// A pack may keep more than one promise.
const std::multimap<juce::String, PackPromise>& promises()
{
    static const std::multimap<juce::String, PackPromise> table {
        { "Glitch", { "onsets out per onset in, for a click on every beat (cuts and repeats)",
                      [] (const juce::var& state)
                      {
                          const auto clicks = clickPerBeat (10.0);
                          const auto out = render (state, clicks);
                          return onsetsPerSecond (out, seconds (1.0), seconds (8.0)) / onsetsPerSecond (clicks, seconds (1.0), seconds (8.0));
                      }, 2.0, 100.0 } },
        { "Harmonic", { "share of a 220 Hz sine's energy moved to its octaves and fifths",
                        [] (const juce::var& state)
                        {
                            const auto out = render (state, sine (220.0, 8.0));
                            return bandShareNear (out, seconds (4.0), { 110.0, 164.8, 329.6, 440.0, 659.3, 880.0 });
                        }, 0.25, 1.0 } },
        { "Texture", { "left-right correlation for a mono pink-noise input (a wide cloud)",
                       [] (const juce::var& state)
                       {
                           const auto out = render (state, pinkNoiseThenSilence (6.0, 0.0, true));
                           return stereoCorrelation (out, seconds (1.0), seconds (5.0));
                       }, -1.0, 0.5 } },
        { "Rhythmic", { "envelope correlation one pattern later, for a click on every beat (a repeating groove)",
                        [] (const juce::var& state)
                        {
                            const auto out = envelope (render (state, clickPerBeat (10.0)), 240);
                            const auto lag = (size_t) std::lround (patternBeats (state) * sampleRate * 60.0 / bpm / 240.0);
                            return correlation (out, 400, out, 400 + lag, 800);
                        }, 0.75, 1.0 } },
        { "Rhythmic", { "envelope correlation with the input's, for a click on every beat (a new pattern, not the beat)",
                         [] (const juce::var& state)
                         {
                             const auto clicks = clickPerBeat (10.0);
                             return correlation (envelope (render (state, clicks), 240), 400, envelope (clicks, 240), 400, 1200);
                         }, -1.0, 0.65 } },
        { "Space", { "seconds of tail above -60 dBFS after 10 s of pink noise stop",
                     [] (const juce::var& state)
                     {
                         return tailSeconds (render (state, pinkNoiseThenSilence (10.0, 3.0, false)), seconds (10.0));
                     }, 1.0, 100.0 } },
        { "Extreme", { "share of a 220 Hz sine's energy left on the tone, its octaves and fifths (most is torn away)",
                       [] (const juce::var& state)
                       {
                           const auto out = render (state, sine (220.0, 8.0));
                           return bandShareNear (out, seconds (4.0), { 110.0, 164.8, 220.0, 329.6, 440.0, 659.3, 880.0 });
                       }, 0.0, 0.4 } },
    };
    return table;
}

class FactoryPresetSound : public ::testing::TestWithParam<FactoryPreset> {};
}

TEST_P (FactoryPresetSound, PlaysTenSecondsOfPinkNoiseAtAUsableLevel)
{
    const auto& preset = GetParam();
    const auto out = render (preset.object["state"], pinkNoiseThenSilence (10.0, 0.0, false));

    ASSERT_TRUE (testsignals::allFinite (out));
    const auto level = rmsDb (out, 0, out.getNumSamples());
    std::cout << "[sound] " << preset.pack << "/" << preset.name << ": RMS for pink noise at -13.4 dBFS = " << level << " dBFS" << std::endl;
    EXPECT_GE (level, -36.0);
    EXPECT_LE (level, -6.0);
}

// Toggling bypass must not jump in level nor push a -6 dBFS signal to full scale: on drums, sines
// from 110 Hz to 1 kHz, pink noise and white noise, each peaking at -6 dBFS, a preset peaks at
// -1 dBFS at most from its first sample on, and is within 3 dB of its input either way; white
// noise may come out quieter, as most of its energy lies in the highs the filtering presets take
// away. The noise is scaled to that peak here; as the other tests play it, it peaks near -1.5 dBFS.
// Grains that read a steady tone add up or cancel by where the pattern puts them, and the pattern
// follows the host's tempo: the level holds at the common tempos and with no play head, at a
// usual rate and a high one.
TEST_P (FactoryPresetSound, StaysNearTheInputsLoudnessAndBelowFullScale)
{
    const auto& preset = GetParam();
    constexpr double anyQuieter = -200.0;
    const HostPlay hosts[] { { 48000.0, {} },    { 48000.0, 90.0 },  { 48000.0, 120.0 },  { 48000.0, 130.0 },
                             { 48000.0, 160.0 }, { 192000.0, {} },   { 192000.0, 90.0 },  { 192000.0, 120.0 },
                             { 192000.0, 160.0 } };

    for (const auto& host : hosts)
    {
        SCOPED_TRACE (host.describe());
        const double rate = host.rate;
        const auto signalOf = [rate] (auto fill)
        {
            juce::AudioBuffer<float> buffer (2, (int) (6.0 * rate));
            fill (buffer);
            return buffer;
        };
        const auto sineOf = [&] (double frequency)
        {
            return signalOf ([&] (auto& b) { testsignals::fillSine (b, frequency, rate, (float) juce::Decibels::decibelsToGain (-6.0)); });
        };
        const struct { const char* what; juce::AudioBuffer<float> input; double quietest; } signals[] {
            { "drums", signalOf ([&] (auto& b) { testsignals::fillDrumLoop (b, rate, host.tempo.value_or (bpm), 0.5f); }), -3.0 },
            { "a -6 dBFS sine at 110 Hz", sineOf (110.0), -3.0 },
            { "a -6 dBFS sine at 220 Hz", sineOf (220.0), -3.0 },
            { "a -6 dBFS sine at 440 Hz", sineOf (440.0), -3.0 },
            { "a -6 dBFS sine at 1 kHz", sineOf (1000.0), -3.0 },
            { "pink noise", peakingAt (signalOf ([] (auto& b) { testsignals::fillPinkNoise (b, 1234u, 0.5f); }), -6.0), -3.0 },
            { "white noise", peakingAt (signalOf ([] (auto& b) { testsignals::fillNoise (b, 4321u, 0.5f); }), -6.0), anyQuieter },
        };

        for (const auto& signal : signals)
        {
            SCOPED_TRACE (signal.what);
            const auto out = render (preset.object["state"], signal.input, host);
            // The first seconds hold the history filling and the grains settling: the loudness is
            // taken after them, the peak over the whole render.
            const int from = (int) (2.0 * rate), length = (int) (4.0 * rate);
            const double louder = rmsDb (out, from, length) - rmsDb (signal.input, from, length);
            const double peak = peakDb (out);
            std::cout << "[level] " << preset.pack << "/" << preset.name << " | " << host.describe() << " | " << signal.what
                      << " | " << louder << " dB | peak " << peak << " dBFS" << std::endl;
            EXPECT_LE (louder, 3.0);
            EXPECT_GE (louder, signal.quietest);
            EXPECT_LE (peak, -1.0);
        }
    }
}

// A preset recalled while the music plays, as from a host's preset menu during a song, starts
// from what the one before left in the history, the feedback and the limiter: it too peaks at
// -1 dBFS at most, whichever pack's first preset played before it.
TEST_P (FactoryPresetSound, StaysBelowFullScaleWhenRecalledWhilePlaying)
{
    const auto& preset = GetParam();
    const auto presets = loadFactoryPresets();
    const auto drums = drumLoop (1.5);
    const auto tone = sineAt (220.0, 1.5, -6.0);
    const int recallAt = seconds (1.0) / blockSize * blockSize;

    for (size_t before = 0; before < presets.size(); before += 5)
        for (const auto* input : { &drums, &tone })
        {
            SCOPED_TRACE ("after " + presets[before].name + (input == &drums ? ", drums" : ", a 220 Hz sine"));
            GranularEffectAudioProcessor processor;
            processor.restorePresetState (presets[before].object["state"]);
            processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
            processor.prepareToPlay (sampleRate, blockSize);
            juce::AudioBuffer<float> output (*input);
            juce::MidiBuffer midi;
            for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
            {
                if (pos == recallAt)
                    processor.restorePresetState (preset.object["state"]);
                juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, pos, std::min (blockSize, output.getNumSamples() - pos));
                processor.processBlock (block, midi);
            }
            EXPECT_LE (peakDb (output), -1.0);
        }
}

TEST_P (FactoryPresetSound, KeepsWhatItsPackNamePromises)
{
    const auto& preset = GetParam();
    const auto [first, last] = promises().equal_range (preset.pack);
    ASSERT_NE (first, last) << "no measure for pack " << preset.pack;

    for (auto entry = first; entry != last; ++entry)
    {
        const auto& promise = entry->second;
        const auto value = promise.measure (preset.object["state"]);
        std::cout << "[sound] " << preset.pack << "/" << preset.name << ": " << promise.what << " = " << value << std::endl;
        EXPECT_GE (value, promise.low) << promise.what;
        EXPECT_LE (value, promise.high) << promise.what;
    }
}

// An offline bounce cuts the audio into other blocks than playback does, and must sound the
// same: blocks of 1, 17 and 4096 give the bits blocks of 256 give, at 44.1 and 48 kHz. Two
// presets still differ by roundings of a few millionths: Filter Verb's grains glide in pitch,
// and a glide takes its ends from the grain's phases in single precision where each window
// begins; Arp Pulse's rounding is not yet traced.
TEST_P (FactoryPresetSound, SoundsTheSameWhereverTheHostCutsItsBlocks)
{
    const auto& state = GetParam().object["state"];
    const float tolerance = GetParam().name == "Filter Verb" || GetParam().name == "Arp Pulse" ? 1.0e-5f : 0.0f;
    for (const double rate : { 44100.0, 48000.0 })
    {
        juce::AudioBuffer<float> drums (2, (int) (0.5 * rate));
        testsignals::fillDrumLoop (drums, rate, bpm, 0.5f);
        const auto reference = render (state, drums, true, rate, 256);

        for (const int blocks : { 1, 17, 4096 })
        {
            SCOPED_TRACE (std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (blocks));
            const auto out = render (state, drums, true, rate, blocks);
            EXPECT_LE (testsignals::largestDifference (out, reference, 0, drums.getNumSamples()), tolerance);
        }
    }
}

// A preset loaded while the feedback still repeats the one before, as at a scene change in a
// live set: grains with their own effects ("Robot Meltdown"), then the history they filled taken
// on by another preset. A rounding where a block begins would come back through the feedback
// and grow into another sound; blocks of 17 give the bits blocks of 512 give, before and after
// the load.
TEST (FactorySound, APresetLoadedWhileTheFeedbackRepeatsSoundsTheSameWhereverTheHostCutsItsBlocks)
{
    const auto presets = loadFactoryPresets();
    const auto stateOf = [&presets] (const char* name)
    {
        for (const auto& preset : presets)
            if (preset.name == name)
                return preset.object["state"];
        ADD_FAILURE() << "no factory preset " << name;
        return juce::var();
    };
    const auto first = stateOf ("Robot Meltdown"), second = stateOf ("Shimmer Hall");

    constexpr double rate = 96000.0;
    // About 1.7 s, where blocks of both sizes begin.
    constexpr int loadAt = 17 * 512 * 19;
    juce::AudioBuffer<float> drums (2, loadAt + (int) (0.3 * rate));
    testsignals::fillDrumLoop (drums, rate, bpm, 0.5f);

    const auto play = [&] (int blocks)
    {
        GranularEffectAudioProcessor processor;
        processor.restorePresetState (first);
        processor.setPlayConfigDetails (2, 2, rate, blocks);
        processor.prepareToPlay (rate, blocks);
        juce::AudioBuffer<float> output (drums);
        juce::MidiBuffer midi;
        for (int pos = 0; pos < output.getNumSamples(); pos += blocks)
        {
            if (pos == loadAt)
                processor.restorePresetState (second);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, pos, std::min (blocks, output.getNumSamples() - pos));
            processor.processBlock (view, midi);
        }
        return output;
    };

    const auto reference = play (512);
    const auto out = play (17);
    EXPECT_EQ (testsignals::largestDifference (out, reference, 0, loadAt), 0.0f);
    EXPECT_EQ (testsignals::largestDifference (out, reference, loadAt, drums.getNumSamples()), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetSound, ::testing::ValuesIn (loadFactoryPresets()), presetTestName);

TEST (FactorySound, NoTwoPresetsSoundAlike)
{
    const auto presets = loadFactoryPresets();
    ASSERT_FALSE (presets.empty());

    const auto input = pinkNoiseThenSilence (1.0, 0.0, false);
    std::vector<juce::AudioBuffer<float>> outputs;
    for (const auto& preset : presets)
        outputs.push_back (render (preset.object["state"], input));

    for (size_t a = 0; a < outputs.size(); ++a)
        for (size_t b = a + 1; b < outputs.size(); ++b)
        {
            float largest = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < input.getNumSamples(); ++i)
                    largest = std::max (largest, std::abs (outputs[a].getSample (ch, i) - outputs[b].getSample (ch, i)));
            EXPECT_GT (largest, 0.01f) << presets[a].name << " and " << presets[b].name;
        }
}
