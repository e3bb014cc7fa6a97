// A profile switch replaces every link while the audio thread renders. Each block must read
// the links of the old profile or of the new one, whole: never an empty set and never some
// parameters on one profile and some on the other.
#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "core/ScopedAudioBlock.h"

#include <atomic>
#include <algorithm>
#include <thread>

namespace
{
// A digest of every parameter's links as the audio thread reads them (source, amount, polarity,
// type, position); cheap enough to take many times while a switch is under way.
double routingDigest (Parameters& parameters, int numRows)
{
    double digest = 0.0;
    for (int row = 0; row < numRows; ++row)
        if (const auto* links = parameters.linkRouting.entriesFor (row))
        {
            int position = 0;
            for (const auto& link : *links)
                digest += (row + 1) * (++position) * (link.source->id + 1.0) * (link.amount + 2.0 * link.isBipolar + 4.0 * link.linkType + 8.0);
            digest += 1000.0 * (row + 1) * (double) links->size();
        }
    return digest;
}
} // namespace

TEST (ProfileSwitch, EveryBlockReadsTheWholeOldOrTheWholeNewRouting)
{
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;

    const int rows = (int) parameters.getAllMPFs().size();
    const juce::String names[] = { "FLANGE WARP", "FAUXCODER", "LO-FIZZLY" };
    std::vector<double> expected;
    for (const auto& name : names)
    {
        ASSERT_TRUE (processor.setModeState (name, ModesConfig::embeddedProfileText (name)));
        expected.push_back (routingDigest (parameters, rows));
    }
    ASSERT_NE (expected[0], expected[1]);
    ASSERT_NE (expected[1], expected[2]);
    ASSERT_NE (expected[0], expected[2]);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, foreign { 0 };

    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const ScopedAudioBlock block (parameters.retiredSnapshots);
            const LinkRouting::ScopedPin pin (parameters.linkRouting);
            const double first = routingDigest (parameters, rows);
            const double second = routingDigest (parameters, rows);
            if (std::find (expected.begin(), expected.end(), first) == expected.end() || first != second)
                ++foreign;
            ++blocks;
        }
    });

    for (int round = 0; round < 1000; ++round)
    {
        const auto& name = names[round % 3];
        processor.setModeState (name, ModesConfig::embeddedProfileText (name));

        const int seen = blocks.load();
        while (blocks.load() == seen)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 1000);
    EXPECT_EQ (foreign.load(), 0) << "blocks that read an empty, mixed or changing routing";
}
