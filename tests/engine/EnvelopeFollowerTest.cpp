#include <gtest/gtest.h>

#include "engine/Ducker.h"
#include "engine/EnvelopeFollower.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>

namespace
{
constexpr int rate = 48000;

// "envF release": 2^(10x + 1) ms; 0.5 gives 64 ms.
MPF releaseParameter() { return MPF ("envF release", 38, 0.5f, [] (float x) { return std::pow (2.0f, 10.0f * x + 1.0f); }); }

void feedConstant (EnvelopeFollower& follower, float value, int samples)
{
    juce::AudioBuffer<float> b (2, 256);
    for (int done = 0; done < samples; done += 256)
    {
        const int n = std::min (256, samples - done);
        b.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, n);
        follower.feed (b);
    }
}
}

TEST (EnvelopeFollower, FastEnvelopeRisesInFiftyMillisecondsAndFallsWithTheReleaseParameter)
{
    TimeInfo timeInfo;
    timeInfo.sampleRate = rate;
    auto release = releaseParameter();
    EnvelopeFollower follower (timeInfo, release);

    feedConstant (follower, 1.0f, rate / 20); // 50 ms: within 60 dB of the new level
    EXPECT_NEAR (follower.getFastEnvelope().levels[0], 1.0f - 0.001f, 1e-4f);
    EXPECT_NEAR (follower.getSlowEnvelope().levels[0], 1.0f - std::sqrt (0.001f), 1e-3f); // half its 100 ms attack

    feedConstant (follower, 1.0f, rate);
    feedConstant (follower, 0.0f, rate * 64 / 1000);
    EXPECT_NEAR (follower.getFastEnvelope().levels[1], 0.001f, 1e-5f);
    EXPECT_NEAR (follower.getSlowEnvelope().levels[1], std::pow (0.001f, 64.0f / 20000.0f), 1e-3f); // 20 s release
}

TEST (EnvelopeFollower, KeepsTheValuesOfTheLastSubBlock)
{
    TimeInfo timeInfo;
    timeInfo.sampleRate = rate;
    auto release = releaseParameter();
    EnvelopeFollower follower (timeInfo, release);

    juce::AudioBuffer<float> b (2, 100);
    testsignals::fillSine (b, 1000.0, rate);
    follower.feed (b);

    const auto& values = follower.getFastEnvelope().values;
    ASSERT_EQ (values.getNumSamples(), 100);
    EXPECT_EQ (values.getSample (0, 99), follower.getFastEnvelope().levels[0]);
    EXPECT_EQ (values.getSample (1, 99), follower.getFastEnvelope().levels[1]);
    EXPECT_GT (values.getSample (0, 99), values.getSample (0, 0));
}

TEST (Ducker, LeavesTheSignalUnchangedForEveryAmount)
{
    TimeInfo timeInfo;
    auto release = releaseParameter();
    EnvelopeFollower follower (timeInfo, release);

    for (float amount : { 0.0f, 0.5f, 1.0f })
    {
        MPF duck ("duck amount", 39, amount, [] (float x) { return 2.0f * x - 1.0f; });
        Ducker ducker (&follower, duck);

        juce::AudioBuffer<float> b (2, 256), copy (2, 256);
        testsignals::fillNoise (b, 11);
        copy.makeCopyOf (b);
        follower.feed (b);
        ducker.render (b);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (b.getSample (ch, i), copy.getSample (ch, i)) << amount;
    }
}
