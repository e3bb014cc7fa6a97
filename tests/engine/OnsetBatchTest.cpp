#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
// The same read made with a batch and without one (the general way) gives the same bits.
void expectSameAsUnbatched (MPF& parameter, ModulatorsState& batched, const char* what)
{
    ModulatorsState plain = batched;
    plain.onsetBatch = 0;
    const float expected = parameter.getInterModulatedValueScaled (plain);
    const float expectedDisplay = parameter.getLastModulatedValue();
    parameter.lastModulatedValue = -1.0f;
    const float read = parameter.getInterModulatedValueScaled (batched);
    EXPECT_EQ (std::bit_cast<std::uint32_t> (read), std::bit_cast<std::uint32_t> (expected))
        << what << ": " << read << " against " << expected;
    EXPECT_EQ (parameter.getLastModulatedValue(), expectedDisplay) << what;
}
} // namespace

// Within one batch a parameter keeps its scaled value only while nothing it is read from
// changes: its own value and its links are looked at on every read.
TEST (OnsetBatch, AReadInABatchFollowsTheValueAndTheLinksOfThatMoment)
{
    TimeInfo timeInfo;
    timeInfo.sampleRate = 48000;
    Parameters parameters { timeInfo };
    auto& pitch = *parameters.pitch;
    auto& delay = *parameters.positionDelayBeats;
    constexpr int macro1Id = 4;
    int link = -1;

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool newBatch;
    };
    const Step steps[] = {
        { "first read", [] {}, false },
        { "read again", [] {}, false },
        { "value moved within the batch", [&] { pitch.setValueNotifyingHost (0.8f); }, false },
        { "value moved back", [&] { pitch.setValueNotifyingHost (0.5f); }, false },
        { "link added within the batch", [&] { link = parameters.addInterLink (macro1Id, pitch.id, 0.25f, false, LinkType::additive); }, false },
        { "macro moved under the link", [&] { parameters.macro1Amount->setValueNotifyingHost (0.9f); }, false },
        { "link removed within the batch", [&] { parameters.removeModulation (link); }, false },
        { "range of a scaled parameter moved, next batch", [&] { parameters.positionDelayBeatsRange->setValueNotifyingHost (1.0f); }, true },
        { "not a number", [&] { pitch.setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); }, false },
    };

    ModulatorsState state;
    state.onsetBatch = ModulatorsState::nextOnsetBatch();
    delay.setValueNotifyingHost (0.5f);
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.change();
        if (step.newBatch)
            state.onsetBatch = ModulatorsState::nextOnsetBatch();
        expectSameAsUnbatched (pitch, state, step.what);
        expectSameAsUnbatched (delay, state, step.what);
    }
}

// Every built-in profile through the processor, its macros and a few front-panel controls moved
// between host blocks: the engine's batches must leave every output bit as reading every value
// the general way leaves it.
TEST (OnsetBatch, EveryBuiltInProfileRendersTheBitsOfTheGeneralReads)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512, blocks = 90;

    std::vector<Preset> profiles;
    for (const auto& folder : ModesConfig::folders())
        profiles.insert (profiles.end(), folder.presets.begin(), folder.presets.end());
    ASSERT_GE (profiles.size(), 9u);

    for (const auto& profile : profiles)
    {
        std::vector<float> outputs[2];
        for (const bool batched : { true, false })
        {
            GranularEffectAudioProcessor processor;
            processor.grainEngine.useOnsetBatches = batched;
            processor.prepareToPlay (sampleRate, blockSize);
            ASSERT_TRUE (processor.setModeState (profile.name, profile.data)) << profile.name;
            auto& p = processor.parameters;
            p.numVoices->setValueNotifyingHost (1.0f);
            p.rateHz->setValueNotifyingHost (0.95f);

            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;
            auto& out = outputs[batched ? 0 : 1];
            for (int b = 0; b < blocks; ++b)
            {
                const float moving = (float) (b % 7) / 6.0f;
                for (auto* parameter : { p.macro1Amount, p.macro2Amount, p.macro3Amount, p.macro4Amount })
                    parameter->setValueNotifyingHost (moving);
                p.pitch->setValueNotifyingHost (0.5f + 0.05f * (float) (b % 3));
                testsignals::fillNoise (block, (uint32_t) b + 11);
                processor.processBlock (block, midi);
                for (int ch = 0; ch < 2; ++ch)
                    out.insert (out.end(), block.getReadPointer (ch), block.getReadPointer (ch) + blockSize);
            }
        }

        ASSERT_EQ (outputs[0].size(), outputs[1].size());
        size_t firstDifference = 0;
        while (firstDifference < outputs[0].size()
               && std::memcmp (&outputs[0][firstDifference], &outputs[1][firstDifference], sizeof (float)) == 0)
            ++firstDifference;
        EXPECT_EQ (firstDifference, outputs[0].size()) << profile.name << ": first differing sample " << firstDifference;
    }
}
