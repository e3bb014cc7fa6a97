// The processor under the threads a host and an interface bring: the audio thread renders, a
// host thread saves and restores whole states, and the message thread loads profiles,
// randomises, edits and paints curves, runs the preset-dirty step, opens and closes views that
// listen to the profile catalogue and delivers posted calls.
// Also built with ThreadSanitizer (scripts/test.sh), where any data race fails the run.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <atomic>
#include <thread>

namespace
{
juce::MemoryBlock savedState (GranularEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

bool isStateText (const juce::MemoryBlock& block)
{
    const auto state = juce::JSON::parse (block.toString());
    return state.getDynamicObject() != nullptr && state["timeWarp1"]["points"].isArray();
}
} // namespace

TEST (ProcessorThreads, HostStatesProfileLoadsCurveEditsAndRenderingRunTogetherSafely)
{
    GranularEffectAudioProcessor processor;
    processor.timeInfo.isPlaying = true;
    processor.prepareToPlay (48000.0, 1024);

    // Two host states that differ in every part: profile, parameters and graph.
    processor.modeBrowserModel.findAndLoad ("RELEASE", "FAUXCODER", false);
    processor.parameters.randomize();
    const auto stateA = savedState (processor);
    processor.modeBrowserModel.findAndLoad ("RELEASE", "LO-FIZZLY", false);
    processor.parameters.randomize();
    const auto stateB = savedState (processor);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, restores { 0 }, badSaves { 0 }, heardByViews { 0 };
    int nonFinite = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 1000);
        juce::MidiBuffer midi;
        const int sizes[] = { 100, 253, 1000, 17 };
        for (int i = 0; ! stop.load(); ++i)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, sizes[i % 4]);
            testsignals::fillNoise (view, (uint32_t) i + 1);
            processor.processBlock (view, midi);
            if (! testsignals::allFinite (view))
                ++nonFinite;
            ++blocks;
        }
    });

    std::thread host ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            const auto& state = i % 2 == 0 ? stateA : stateB;
            processor.setStateInformation (state.getData(), (int) state.getSize());
            if (! isStateText (savedState (processor)))
                ++badSaves;
            ++restores;
        }
    });

    const auto& profiles = processor.modeBrowserModel.folders.front().presets;
    juce::Random random (5);
    constexpr int rounds = 120;

    for (int round = 0; round < rounds; ++round)
    {
        auto& curve = processor.parameters.timeWarp.formula;

        // A view opens: it listens to every profile load, the host's replays included.
        const int viewListener = processor.modeBrowserModel.addLoadCallback ([&] (juce::String, juce::String) { ++heardByViews; }, true);

        processor.modeBrowserModel.findAndLoad ("RELEASE", profiles[(size_t) round % profiles.size()].name, false);
        if (round % 3 == 0)
            processor.parameters.randomize();

        // A drag on the graph, as the editor makes it.
        curve.click (0.5f, random.nextFloat(), false);
        curve.drag (0.5f, random.nextFloat(), false);
        curve.unclicked (0.5f, 0.5f);
        processor.parameters.randomizePatternWiggly();

        // A paint: the snapshot stays readable however the curve changes meanwhile.
        const auto snapshot = curve.getPointsSnapshot();
        ASSERT_NE (snapshot, nullptr);
        ASSERT_GE (snapshot->size(), 2u);
        double sum = 0.0;
        for (const auto& point : *snapshot)
            sum += point.x + point.y;
        EXPECT_TRUE (std::isfinite (sum));

        for (auto* link : processor.parameters.getInterLinks())
            (void) link;
        (void) processor.parameters.macro1Amount->getMyName();
        (void) processor.getLastPresetName();
        (void) processor.getCurrentMode();
        processor.updatePresetDirtyState();

        // Posted calls and timers run on this thread, as on a message thread.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

        // The view closes while the host may be replaying a profile to it.
        processor.modeBrowserModel.removeLoadCallback (viewListener);
    }

    // The other threads get through some of their work however the scheduler ran them.
    while (blocks.load() < 50 || restores.load() < 5)
        std::this_thread::yield();

    stop = true;
    audio.join();
    host.join();

    EXPECT_EQ (nonFinite, 0);
    EXPECT_EQ (badSaves.load(), 0);
    EXPECT_GE (heardByViews.load(), rounds);
    EXPECT_TRUE (isStateText (savedState (processor)));
}

// A VST3 host may reset the plug-in on its own thread while the audio thread still renders:
// neither waits for the other, no state is torn (ThreadSanitizer build), and the sound after the
// last reset starts from silence.
TEST (ProcessorThreads, AHostResetOnAnotherThreadWhileBlocksRenderIsSafe)
{
    GranularEffectAudioProcessor processor;
    processor.parameters.feedback->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (48000.0, 1024);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    int nonFinite = 0;
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 1000);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop.load(); ++i)
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, i % 2 == 0 ? 1000 : 37);
            testsignals::fillNoise (view, (uint32_t) i + 1);
            processor.processBlock (view, midi);
            if (! testsignals::allFinite (view))
                ++nonFinite;
            ++blocks;
        }
    });

    for (int i = 0; i < 300; ++i)
    {
        processor.reset();
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_EQ (nonFinite, 0);

    processor.reset();
    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    juce::MidiBuffer midi;
    for (int pos = 0; pos < silence.getNumSamples(); pos += 1000)
    {
        juce::AudioBuffer<float> view (silence.getArrayOfWritePointers(), 2, pos, std::min (1000, silence.getNumSamples() - pos));
        processor.processBlock (view, midi);
    }
    EXPECT_EQ (silence.getMagnitude (0, silence.getNumSamples()), 0.0f);
}
