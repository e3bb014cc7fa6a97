#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr double toneHz = 100.0;
constexpr float toneLevel = 0.5f; // -6 dBFS

struct Render
{
    float largestStep = 0.0f;
    int64_t readsAheadOfInput = 0;
};

// A low sine through the processor in host-sized blocks, with the profile at the given pitch
// and the time warp at 0, so that every grain starts on the input's write position.
Render renderPitched (const Preset& profile, float pitchNormalised, double seconds)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (sampleRate, 512);
    EXPECT_TRUE (processor.setModeState (profile.name, profile.data)) << profile.name;
    processor.parameters.pitch->setValueNotifyingHost (pitchNormalised);
    processor.parameters.positionDelayBeatsAmount->setValueNotifyingHost (0.0f);

    const auto readsBefore = processor.circularBuffer.getReadsAheadOfInput();
    Render result;
    float previous[2] = {};
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * sampleRate) / block.getNumSamples();
    for (int b = 0; b < blocks; ++b)
    {
        testsignals::fillSine (block, toneHz, sampleRate, toneLevel, (double) b * block.getNumSamples());
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const float sample = block.getSample (ch, i);
                if (b > 0 || i > 0)
                    result.largestStep = std::max (result.largestStep, std::abs (sample - previous[ch]));
                previous[ch] = sample;
            }
    }

    result.readsAheadOfInput = processor.circularBuffer.getReadsAheadOfInput() - readsBefore;
    return result;
}

std::vector<Preset> builtInProfiles()
{
    std::vector<Preset> profiles;
    for (const auto& folder : ModesConfig::folders())
        profiles.insert (profiles.end(), folder.presets.begin(), folder.presets.end());
    return profiles;
}

class PitchedGrains : public ::testing::TestWithParam<Preset> {};
}

void PrintTo (const Preset& profile, std::ostream* out) { *out << profile.name; }

TEST_P (PitchedGrains, PlayALowSineWithoutClicksOrReadingAheadOfTheInput)
{
    const auto& profile = GetParam();

    // The largest step between samples the profile makes of the sine unpitched (a profile that
    // reduces the sample rate makes steps of its own), and never less than the sine's own.
    // Pitched by k octaves, a clean copy's steps grow by 2^k.
    const double ownStep = toneLevel * 2.0 * juce::MathConstants<double>::pi * toneHz / sampleRate;
    const double unpitchedStep = std::max (ownStep, (double) renderPitched (profile, 0.5f, 2.0).largestStep);

    struct Pitch { const char* what; float normalised; double octaves; };
    const Pitch pitches[] = { { "+24 st", 1.0f, 2.0 }, { "+12 st", 0.75f, 1.0 }, { "-12 st", 0.25f, -1.0 }, { "-24 st", 0.0f, -2.0 } };

    for (const auto& pitch : pitches)
    {
        const auto render = renderPitched (profile, pitch.normalised, 10.0);
        const double bound = 4.0 * unpitchedStep * std::max (1.0, std::exp2 (pitch.octaves));
        EXPECT_LE (render.largestStep, bound) << pitch.what;
        EXPECT_EQ (render.readsAheadOfInput, 0) << pitch.what;
    }
}

INSTANTIATE_TEST_SUITE_P (BuiltInProfiles, PitchedGrains, ::testing::ValuesIn (builtInProfiles()),
                          [] (const ::testing::TestParamInfo<Preset>& info)
                          {
                              auto name = info.param.name.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
                              return name.toStdString();
                          });
