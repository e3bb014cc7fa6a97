// A host's bypass switched off again on a factory preset: the return is as clean as the bypass.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/resources/FactorySoundRig.h"
#include "tests/support/SteadyPlayHead.h"
#include "tests/support/TestSignals.h"

#include <algorithm>

namespace
{
using namespace factorysound;

constexpr double rate = 48000.0;
constexpr int hostBlock = 256;
constexpr int bypassOn = (int) (2.0 * rate);
constexpr int bypassOffBase = (int) (3.0 * rate);

juce::var presetState (const char* name)
{
    for (const auto& preset : loadFactoryPresets())
        if (preset.name == name)
            return preset.object["state"];
    return {};
}

// Plays the input in host blocks of 256 at 120 BPM, with the host's bypass from bypassOn up to
// bypassOff (no bypass when bypassOff is 0). A block that the switch falls into is cut there, as
// hosts cut their blocks at automation points.
juce::AudioBuffer<float> play (const juce::var& state, const juce::AudioBuffer<float>& input, int bypassOff)
{
    GranularEffectAudioProcessor processor;
    processor.restorePresetState (state);
    SteadyPlayHead head (rate, 120.0);
    processor.setPlayHead (&head);
    processor.setPlayConfigDetails (2, 2, rate, hostBlock);
    processor.prepareToPlay (rate, hostBlock);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < output.getNumSamples();)
    {
        int end = std::min (output.getNumSamples(), (pos / hostBlock + 1) * hostBlock);
        for (const int cut : { bypassOn, bypassOff })
            if (cut > pos && cut < end)
                end = cut;

        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, pos, end - pos);
        head.samplePosition = pos;
        if (bypassOff > 0 && pos >= bypassOn && pos < bypassOff)
            processor.processBlockBypassed (view, midi);
        else
            processor.processBlock (view, midi);
        pos = end;
    }
    return output;
}
}

// The grains that read the history just after the bypass ends met the silence the clearing left
// beside the first new input: one step of the input's size in one sample (80 times the sine's
// own) at each of the pattern's next steps, for returns 144 to 432 samples after a whole second.
TEST (FactoryPresetBypass, SwitchingTheHostsBypassOffStepsNoMoreThanTheSettledSound)
{
    const auto state = presetState ("Basic Glitch");
    ASSERT_TRUE (state.isObject()) << "the factory preset \"Basic Glitch\" is missing";

    const int length = bypassOffBase + 512 + (int) (0.6 * rate);
    juce::AudioBuffer<float> sineInput (2, length), drumInput (2, length);
    testsignals::fillSine (sineInput, 50.0, rate, 0.09f);
    testsignals::fillDrumLoop (drumInput, rate, 120.0, 0.5f);

    for (const auto* input : { &sineInput, &drumInput })
    {
        SCOPED_TRACE (input == &sineInput ? "50 Hz sine" : "drums");
        const auto settled = play (state, *input, 0);

        for (int offset = 0; offset <= 512; offset += 16)
        {
            const int off = bypassOffBase + offset;
            const int from = off, to = off + (int) (0.5 * rate);
            const auto out = play (state, *input, off);
            // The return crossfades from the bypass's sound (the input) to the settled sound.
            const float allowed = 2.0f * std::max (testsignals::largestStep (settled, from, to), testsignals::largestStep (*input, from, to));
            EXPECT_LE (testsignals::largestStep (out, from, to), allowed) << "bypass off " << offset << " samples after 3 s";
        }
    }
}
