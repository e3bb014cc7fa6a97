#include <gtest/gtest.h>

#include "engine/DSPFixedIntegerDelay.h"
#include "engine/DSPGain.h"
#include "engine/DSPGroup.h"
#include "engine/DSPParallel.h"
#include "tests/support/TestSignals.h"

namespace
{
struct Recorder : DSPProcess
{
    Recorder (std::vector<int>& log, int tag) : order (log), id (tag) {}
    void render (juce::AudioBuffer<float>&) override { order.push_back (id); }
    std::vector<int>& order;
    int id;
};

struct PassThrough : DSPProcess
{
    void render (juce::AudioBuffer<float>&) override {}
};
}

TEST (SignalChain, GroupRendersBlocksInListOrderIncludingRepeats)
{
    std::vector<int> log;
    Recorder a (log, 1), b (log, 2);
    DSPGroup group ({ &a, &b, &a });
    juce::AudioBuffer<float> buffer (2, 16);
    group.render (buffer);
    EXPECT_EQ (log, (std::vector<int> { 1, 2, 1 }));
}

TEST (SignalChain, ParallelWithUnitGainsOutputsTheExactSumOfItsBranches)
{
    PassThrough identity;
    DSPGain half;
    half.gain = -6.0206f;
    DSPParallel parallel ({ &identity, &half }, [] (int) { return 1.0f; });

    juce::AudioBuffer<float> buffer (2, 256);
    testsignals::fillNoise (buffer, 4);
    juce::AudioBuffer<float> input (buffer);
    parallel.render (buffer);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_NEAR (buffer.getSample (ch, i), input.getSample (ch, i) * 1.5f, 1e-5f);
}

TEST (SignalChain, ParallelRampsAGainJumpLinearlyOverOneSubBlock)
{
    PassThrough identity;
    float gain = 0.0f;
    DSPParallel parallel ({ &identity }, [&] (int) { return gain; });

    juce::AudioBuffer<float> ones (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 64);
    parallel.render (ones);
    EXPECT_EQ (ones.getSample (0, 63), 0.0f);

    gain = 1.0f;
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 64);
    parallel.render (ones);
    EXPECT_EQ (ones.getSample (0, 0), 0.0f);
    EXPECT_NEAR (ones.getSample (1, 32), 0.5f, 1e-6f);
    EXPECT_NEAR (ones.getSample (0, 63), 63.0f / 64.0f, 1e-6f);
}

TEST (SignalChain, ParallelWithoutBranchesRendersSilence)
{
    DSPParallel parallel ({}, [] (int) { return 1.0f; });
    juce::AudioBuffer<float> buffer (2, 32);
    testsignals::fillNoise (buffer, 8);
    parallel.render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}

TEST (SignalChain, FixedDelayMovesAnImpulseFiveSamplesAcrossSubBlockEdges)
{
    for (int impulseAt : { 0, 2, 6 })
    {
        DSPFixedIntegerDelay delay (5);
        juce::AudioBuffer<float> whole (2, 16);
        testsignals::fillImpulse (whole, impulseAt);

        // Rendered in sub-blocks of 3 so the delayed impulse crosses an edge.
        for (int pos = 0; pos < 16; pos += 3)
        {
            juce::AudioBuffer<float> view (whole.getArrayOfWritePointers(), 2, pos, juce::jmin (3, 16 - pos));
            delay.render (view);
        }

        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (whole.getSample (1, i), i == impulseAt + 5 ? 1.0f : 0.0f) << "impulse at " << impulseAt << ", sample " << i;
    }
}

TEST (SignalChain, FixedDelayResetForgetsWhatItHeld)
{
    DSPFixedIntegerDelay delay (5);
    juce::AudioBuffer<float> buffer (2, 4);
    testsignals::fillNoise (buffer, 3);
    delay.render (buffer);
    delay.reset();
    buffer.clear();
    delay.render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 4), 0.0f);
}
