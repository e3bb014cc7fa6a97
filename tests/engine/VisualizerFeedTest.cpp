/*
 * Checks how VisualizerFeed pairs oscillator-style phases with rendered samples for display while
 * leaving the audio untouched. Each test stages phases first and renders a buffer after, since
 * render takes its pairs from what was staged before it. The results are read from the pending
 * counters of feed.signal, which nothing here drains, so they add up over the renders of one feed.
 */
#include <gtest/gtest.h>

#include "engine/VisualizerFeed.h"
#include "tests/support/TestSignals.h"

TEST (VisualizerFeed, PassesTheBufferThroughBitIdentical)
{
    VisualizerFeed feed;
    juce::AudioBuffer<float> buffer (2, 256), original;
    testsignals::fillNoise (buffer, 3);
    original.makeCopyOf (buffer);

    std::vector<float> phases (256, 0.25f);
    feed.stagePhases (phases.data(), 256);
    feed.render (buffer);

    // memcmp compares the bits, so even a change from 0.0 to -0.0 would fail, which a float
    // comparison would let pass.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), original.getReadPointer (ch), 256 * sizeof (float)), 0);
}

TEST (VisualizerFeed, WritesEachStagedPhaseWithTheSampleRenderedAfterIt)
{
    struct Case { int staged; int rendered; int expectedPairs; };
    const Case cases[] = {
        { 256, 256, 256 },
        { 100, 100, 100 },
        { 64, 200, 64 },    // samples without a phase are left out
        { 200, 64, 64 },
        { 0, 128, 0 },
        { 400, 256, 256 },  // never more than one sub-block
    };

    for (const auto& tc : cases)
    {
        VisualizerFeed feed;
        // At least one element is kept so that data() points at real storage in the case that
        // stages 0 phases.
        std::vector<float> phases ((size_t) juce::jmax (1, tc.staged));
        for (size_t i = 0; i < phases.size(); ++i)
            phases[i] = (float) i / 1000.0f;

        juce::AudioBuffer<float> buffer (2, tc.rendered);
        for (int i = 0; i < tc.rendered; ++i)
        {
            buffer.setSample (0, i, (float) i / 1000.0f);
            buffer.setSample (1, i, -1.0f);   // only channel 0 is shown
        }

        feed.stagePhases (phases.data(), tc.staged);
        feed.render (buffer);
        EXPECT_EQ (feed.signal.pendingPhaseCount.load(), tc.expectedPairs) << tc.staged << "/" << tc.rendered;
        EXPECT_EQ (feed.signal.pendingAudioCount.load(), tc.expectedPairs) << tc.staged << "/" << tc.rendered;

        // The staged phases are used once: a render without new phases adds nothing.
        feed.render (buffer);
        EXPECT_EQ (feed.signal.getPendingPairs(), tc.expectedPairs);
    }
}

TEST (VisualizerFeed, FrozenFeedWritesNothingUntilThawed)
{
    VisualizerFeed feed;
    juce::AudioBuffer<float> buffer (2, 128);
    testsignals::fillSine (buffer, 440.0, 48000.0);
    std::vector<float> phases (128, 0.5f);

    feed.signal.frozen = true;
    feed.stagePhases (phases.data(), 128);
    feed.render (buffer);
    EXPECT_EQ (feed.signal.pendingPhaseCount.load(), 0);
    EXPECT_EQ (feed.signal.pendingAudioCount.load(), 0);

    feed.signal.frozen = false;
    // Exactly 128 is expected below, so the 128 phases staged while frozen must not turn up late
    // and make it 256.
    feed.stagePhases (phases.data(), 128);
    feed.render (buffer);
    EXPECT_EQ (feed.signal.getPendingPairs(), 128);
}
