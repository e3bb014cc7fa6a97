#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "core/ScopedAudioBlock.h"
#include "tests/support/LinkJson.h"
#include "tests/support/RandomLinks.h"
#include "tests/support/TestSignals.h"

#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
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

// Macros, unison sources and the arpeggiator read nothing of the moment, so reads in batches
// keep what they give per voice (and keep a parameter linked only to them whole) while no value,
// link or curve changes. Each change below must be heard by the next read, whether it comes
// within a batch, between batches, or while a block has the old links pinned (heard from the
// next block on); each voice keeps its own values, whether it has a record of its own (as a
// voice clock does) or shares one whose voice moves between reads.
TEST (OnsetBatch, WhatReadsKeepOfSteadySourcesFollowsEveryChangeAndStaysPerVoice)
{
    constexpr int lfo1 = 2, unison1 = 1, macro1 = 4, macro2 = 5, macro3 = 12, macro4 = 13, unison2 = 7;
    constexpr int unisonList1 = 9, arpeggiator = 19, iMacro1 = 22, timeWarp = 0;
    constexpr int pitchId = 2, sizeId = 3, delayId = 4, voicesId = 6, panId = 7, macro1Id = 21, macro2Id = 22;
    constexpr int unisonAmount2Id = 28, arpNoteId = 60, cutoffId = 63, qId = 64;

    const std::vector<juce::var> designed {
        linkJson (macro1, unisonAmount2Id, 1.0, false, 1),     // a chain: unison 2 reads macro 1
        linkJson (macro4, voicesId, -0.821, false, 0),         // the unison sources' voice count
        linkJson (unison2, qId, 0.279, false, 0),              // a row of steady links only
        linkJson (macro1, qId, -0.4, false, 0),
        linkJson (unison1, cutoffId, 0.907, true, 0),          // steady and moment links mixed
        linkJson (lfo1, cutoffId, 0.25, true, 0),
        linkJson (unisonList1, panId, 0.5, true, 0),
        linkJson (macro2, arpNoteId, 1.0, false, 0),           // the arpeggiator's input moved
        linkJson (arpeggiator, pitchId, 0.5, false, 0),
        linkJson (iMacro1, macro2Id, 0.9, false, 1),
        linkJson (timeWarp, delayId, 1.0, false, 0),
        linkJson (macro3, sizeId, 0.7, false, 1),
    };
    // Sources that draw or count grains are left out: reading twice would move them on.
    const std::vector<int> drawingOrCounting { 3, 6, 10, 11, 14, 15, 20 };

    struct LinkSet
    {
        const char* what;
        std::function<std::vector<juce::var> (const Parameters&)> links;
    };
    const LinkSet linkSets[] = {
        { "designed links", [&] (const Parameters&) { return designed; } },
        { "random links", [&] (const Parameters& p) { return randomLinks (p, 150, 39u, drawingOrCounting); } },
    };

    for (const auto& linkSet : linkSets)
    {
        SCOPED_TRACE (linkSet.what);
        TimeInfo timeInfo;
        timeInfo.sampleRate = 48000;
        Parameters parameters { timeInfo };
        parameters.clearInterLinks();
        ASSERT_GT (parameters.addInterLinkBatch (linkSet.links (parameters)), 0);
        // Enough voices that each reads its own place on the unison curves.
        parameters.numVoices->setValueNotifyingHost (1.0f);
        int steadyLink = -1, momentLink = -1;

        // Reads outside a block take the links as published; a block pins one table of them.
        enum class When { withinTheBatch, inANewBatch, whileABlockHasTheLinksPinned, inTheNextBlock };
        struct Step
        {
            const char* what;
            std::function<void()> change;
            When when;
        };
        const Step steps[] = {
            { "first reads", [] {}, When::withinTheBatch },
            { "a macro moved", [&] { parameters.macro1Amount->setValueNotifyingHost (0.8f); }, When::withinTheBatch },
            { "the voice count moved", [&] { parameters.numVoices->setValueNotifyingHost (0.9f); }, When::withinTheBatch },
            { "a unison amount moved", [&] { parameters.unisonAmount2->setValueNotifyingHost (0.2f); }, When::withinTheBatch },
            { "a macro's curve redrawn", [&] { parameters.macro1.formula.setPoints ({ { 0.0, 1.0, 0.0 }, { 1.0, 0.2, 0.0 } }); }, When::withinTheBatch },
            { "a unison curve redrawn", [&] { parameters.unison1.formula.setPoints ({ { 0.0, 0.9, 0.0 }, { 1.0, 0.1, 0.0 } }); }, When::withinTheBatch },
            { "a steady link added onto the voice count", [&] { steadyLink = parameters.addInterLink (macro2, voicesId, 0.3f, false, LinkType::additive); }, When::withinTheBatch },
            { "a moment link added onto a macro", [&] { momentLink = parameters.addInterLink (lfo1, macro1Id, 0.4f, true, LinkType::additive); }, When::withinTheBatch },
            { "the moment link removed", [&] { parameters.removeModulation (momentLink); }, When::withinTheBatch },
            { "the steady link removed", [&] { parameters.removeModulation (steadyLink); }, When::withinTheBatch },
            { "a macro moved between batches", [&] { parameters.macro2Amount->setValueNotifyingHost (0.3f); }, When::inANewBatch },
            { "a steady link added while a block has the links pinned", [&] { steadyLink = parameters.addInterLink (macro2, voicesId, 1.0f, false, LinkType::additive); }, When::whileABlockHasTheLinksPinned },
            { "the reads after the block hear it", [] {}, When::withinTheBatch },
            { "the link removed while a block has the links pinned", [&] { parameters.removeModulation (steadyLink); }, When::whileABlockHasTheLinksPinned },
            { "the next block hears that too", [] {}, When::inTheNextBlock },
        };

        std::array<ModulatorsState, ModulatorsState::maxVoices> ownRecords;
        for (int voice = 0; voice < ModulatorsState::maxVoices; ++voice)
            ownRecords[(size_t) voice].voiceIndex = voice;
        ModulatorsState sharedRecord;
        auto batch = ModulatorsState::nextOnsetBatch();
        std::uint64_t solvedInBatches = 0, solvedPlainly = 0;
        int moment = 0;

        for (const auto& step : steps)
        {
            const ScopedAudioBlock block (parameters.retiredSnapshots);
            std::optional<LinkRouting::ScopedPin> links;
            if (step.when == When::whileABlockHasTheLinksPinned || step.when == When::inTheNextBlock)
                links.emplace (parameters.linkRouting);
            step.change();
            if (step.when == When::inANewBatch || step.when == When::inTheNextBlock)
                batch = ModulatorsState::nextOnsetBatch();

            int differing = 0;
            juce::String firstDifference;
            for (int round = 0; round < 2; ++round)
                for (int voice = 0; voice < ModulatorsState::maxVoices; ++voice, ++moment)
                    for (auto* state : { &ownRecords[(size_t) voice], &sharedRecord })
                    {
                        state->voiceIndex = voice;
                        state->onsetBatch = batch;
                        state->sampleTime = 300.0 * moment;
                        state->ppqPosition = 0.0131 * moment;
                        state->grainIndex = moment;
                        for (auto* parameter : parameters.getAllMPFs())
                        {
                            ModulatorsState plain = *state;
                            plain.onsetBatch = 0;
                            const float expected = parameter->getInterModulatedValueScaled (plain);
                            const float expectedDisplay = parameter->getLastModulatedValue();
                            solvedPlainly += plain.sourcesSolved - state->sourcesSolved;

                            const auto before = state->sourcesSolved;
                            parameter->lastModulatedValue = -1.0f;
                            const float read = parameter->getInterModulatedValueScaled (*state);
                            solvedInBatches += state->sourcesSolved - before;

                            if (std::bit_cast<std::uint32_t> (read) != std::bit_cast<std::uint32_t> (expected)
                                || parameter->getLastModulatedValue() != expectedDisplay)
                                if (differing++ == 0)
                                    firstDifference << parameter->getName (40) << ", voice " << voice << ": " << read
                                                    << " against " << expected;
                        }
                    }
            EXPECT_EQ (differing, 0) << step.what << ": " << firstDifference;
        }
        // The batches keep something: fewer solves than reading every value the general way.
        EXPECT_LT (solvedInBatches, solvedPlainly);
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
