// The built LV2 bundle in a host of our own on lilv, which knows nothing of JUCE: what it reads
// from the bundle's description, what the plug-in tells it, and what it renders.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/host/LilvHost.h"
#include "tests/support/SongTransport.h"
#include "tests/support/TestSignals.h"

#include <lv2/core/lv2.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::String bundleFolder()
{
    return juce::File (VORTELLE_LV2_PATH).getFullPathName();
}

// The processor's host-visible parameters by name, with their values.
std::map<juce::String, juce::AudioProcessorParameter*> hostParameters (GranularEffectAudioProcessor& processor)
{
    std::map<juce::String, juce::AudioProcessorParameter*> result;
    for (auto* p : processor.getParameters())
        result[p->getName (128)] = p;
    return result;
}

struct Setting
{
    const char* name;
    std::vector<std::pair<const char*, float>> values; // host parameter name, value 0..1
};

// The input: a second and a half of a chord over quiet noise, then half a second of silence so
// that the render covers echoes without input.
juce::AudioBuffer<float> makeInput()
{
    juce::AudioBuffer<float> input (2, (int) sampleRate * 2);
    juce::AudioBuffer<float> part (2, input.getNumSamples());
    input.clear();
    for (const double frequency : { 220.0, 277.2, 329.6 })
    {
        testsignals::fillSine (part, frequency, sampleRate, 0.2f);
        for (int ch = 0; ch < 2; ++ch)
            input.addFrom (ch, 0, part, ch, 0, input.getNumSamples());
    }
    testsignals::fillNoise (part, 17, 0.05f);
    for (int ch = 0; ch < 2; ++ch)
        input.addFrom (ch, 0, part, ch, 0, input.getNumSamples());
    input.clear ((int) (sampleRate * 1.5), input.getNumSamples() - (int) (sampleRate * 1.5));
    return input;
}

// The processor itself, driven the way every JUCE wrapper drives it.
juce::AudioBuffer<float> renderWithTheProcessor (const juce::AudioBuffer<float>& input, const Setting& setting)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (sampleRate, blockSize);
    auto parameters = hostParameters (processor);
    for (const auto& [name, value] : setting.values)
        parameters.at (name)->setValueNotifyingHost (value);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, output.getNumSamples() - pos);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, pos, n);
        processor.processBlock (view, midi);
    }
    return output;
}
}

TEST (LilvHostedLv2, ReadsAMailtoAddressAndFindsTheVersionInTheManifest)
{
    LilvHost host (bundleFolder().toStdString(), VORTELLE_LV2_URI);
    // Read before the plug-in's full description is loaded: what a host picking the newest of
    // two bundles sees.
    EXPECT_EQ (host.manifestValues (LV2_CORE__minorVersion), std::vector<std::string> { std::to_string (VORTELLE_VERSION_MINOR) });
    EXPECT_EQ (host.manifestValues (LV2_CORE__microVersion), std::vector<std::string> { std::to_string (VORTELLE_VERSION_PATCH) });

    ASSERT_NE (host.plugin(), nullptr) << host.error();
    EXPECT_EQ (host.authorEmail(), "mailto:support@tovo.audio");
}

TEST (LilvHostedLv2, OffersNoPresetThatLeavesEveryValueAsItWas)
{
    // JUCE describes each program as a preset holding only its number; the one program changes
    // nothing when chosen, so such a preset would be a menu entry that does nothing.
    LilvHost host (bundleFolder().toStdString(), VORTELLE_LV2_URI);
    ASSERT_NE (host.plugin(), nullptr) << host.error();
    EXPECT_EQ (host.presets(), std::vector<std::string> {});
}

TEST (LilvHostedLv2, TellsTheHostEveryParameterValueOnItsFirstRun)
{
    LilvHost host (bundleFolder().toStdString(), VORTELLE_LV2_URI);
    ASSERT_TRUE (host.instantiate (sampleRate, blockSize)) << host.error();

    // One silent block with an empty event sequence, as a host runs a freshly inserted plug-in.
    std::vector<float> silence (blockSize, 0.0f), left (blockSize), right (blockSize);
    const float* in[] { silence.data(), silence.data() };
    float* out[] { left.data(), right.data() };
    host.run (in, out, blockSize);

    GranularEffectAudioProcessor reference;
    const auto uris = host.parameterUrisByLabel();
    ASSERT_EQ (uris.size(), 18u);
    for (const auto& [name, parameter] : hostParameters (reference))
    {
        const auto uri = uris.find (name.toStdString());
        ASSERT_NE (uri, uris.end()) << name;
        const auto value = host.announcedValues().find (uri->second);
        ASSERT_NE (value, host.announcedValues().end()) << name << " was never announced";
        EXPECT_NEAR (value->second, parameter->getValue(), 1.0e-6f) << name;
    }
}

TEST (LilvHostedLv2, RendersWhatTheProcessorRendersAtEverySetting)
{
    const Setting settings[] = {
        { "defaults", {} },
        { "pitched echoes", { { "Feedback", 0.42f }, { "Pitch", 0.75f }, { "Scatter", 0.3f }, { "Time Warp Length", 0.2f },
                              { "Wet Mix", 0.7f }, { "Ping Pong", 1.0f } } },
    };
    const auto input = makeInput();

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.name);
        const auto expected = renderWithTheProcessor (input, setting);

        LilvHost host (bundleFolder().toStdString(), VORTELLE_LV2_URI);
        ASSERT_TRUE (host.instantiate (sampleRate, blockSize)) << host.error();
        const auto uris = host.parameterUrisByLabel();
        for (const auto& [name, value] : setting.values)
            host.setParameter (uris.at (name), value);

        juce::AudioBuffer<float> output (2, input.getNumSamples());
        output.clear();
        int rendered = 0;
        for (int pos = 0; pos < input.getNumSamples(); pos += blockSize)
        {
            const int n = juce::jmin (blockSize, input.getNumSamples() - pos);
            const float* in[] { input.getReadPointer (0, pos), input.getReadPointer (1, pos) };
            float* out[] { output.getWritePointer (0, pos), output.getWritePointer (1, pos) };
            host.run (in, out, n);
            rendered += n;
        }

        ASSERT_EQ (rendered, input.getNumSamples());
        EXPECT_TRUE (testsignals::allFinite (output));
        // Something came out, to the end: the echoes go on after the input stopped.
        EXPECT_GT (testsignals::rms (output.getReadPointer (0), output.getNumSamples()), 1.0e-3);

        float worst = 0.0f;
        int worstAt = -1;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                if (const float d = std::abs (output.getSample (ch, i) - expected.getSample (ch, i)); d > worst)
                {
                    worst = d;
                    worstAt = i;
                }
        EXPECT_LE (worst, 1.0e-5f) << "at sample " << worstAt;
    }
}

TEST (LilvHostedLv2, KeepsThePatternInStepWithAHostThatReportsTheTransportOnlyWhenItChanges)
{
    // 50 blocks to a beat at 120 BPM: the tempo change falls on a block's start.
    constexpr int block = 480;
    constexpr int blocks = 340;
    SongTransport song (sampleRate);
    song.setTempoFrom (0.0, 120.0);
    song.setTempoFrom (4.0, 150.0);
    // Stopped for a while, as a session sits before the user presses play; then a jump back
    // while playing, to a place off the bar lines, from where the song reaches its tempo change.
    const auto moveTransport = [] (SongTransport& s, int b)
    {
        s.playing = b >= 20;
        if (b == 120)
            s.frame = 37 * block;
    };

    // A chord over noise, all the way through.
    juce::AudioBuffer<float> input (2, block * blocks), part (2, block * blocks);
    testsignals::fillNoise (input, 5, 0.1f);
    testsignals::fillSine (part, 311.1, sampleRate, 0.3f);
    for (int ch = 0; ch < 2; ++ch)
        input.addFrom (ch, 0, part, ch, 0, input.getNumSamples());

    // The same song with its full position, quarter notes included, at every block.
    struct Head : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override { return info; }
        PositionInfo info;
    } head;
    juce::AudioBuffer<float> expected (input);
    {
        SongTransport reference (song);
        GranularEffectAudioProcessor processor;
        processor.setPlayHead (&head);
        processor.prepareToPlay (sampleRate, block);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            moveTransport (reference, b);
            head.info = reference.full (reference.now());
            juce::AudioBuffer<float> view (expected.getArrayOfWritePointers(), 2, b * block, block);
            processor.processBlock (view, midi);
            reference.advance (block);
        }
        processor.setPlayHead (nullptr);
    }

    LilvHost host (bundleFolder().toStdString(), VORTELLE_LV2_URI);
    ASSERT_TRUE (host.instantiate (sampleRate, block)) << host.error();
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    int reports = 0;
    for (int b = 0; b < blocks; ++b)
    {
        moveTransport (song, b);
        if (const auto r = song.changesOnly())
        {
            host.setPosition ({ r->frame, r->playing ? 1.0f : 0.0f, r->bar, (float) r->barBeat, (float) r->numerator,
                                r->denominator, (float) r->bpm });
            ++reports;
        }
        const float* in[] { input.getReadPointer (0, b * block), input.getReadPointer (1, b * block) };
        float* out[] { output.getWritePointer (0, b * block), output.getWritePointer (1, b * block) };
        host.run (in, out, block);
        song.advance (block);
    }

    // The first block, the start, the jump and the tempo change.
    EXPECT_EQ (reports, 4);
    EXPECT_GT (testsignals::rms (output.getReadPointer (0), output.getNumSamples()), 1.0e-3);
    EXPECT_LE (testsignals::largestDifference (output, expected, 0, output.getNumSamples()), 1.0e-5f);
}
