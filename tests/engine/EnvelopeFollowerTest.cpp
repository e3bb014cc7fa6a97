/*
 * Feeds constants, sines and noise to the envelope follower and checks its fast and slow
 * envelopes, first against decay formulas and then bit for bit against a plain per-channel
 * reference. Levels carry over from one feed to the next, while the stored per-sample values
 * describe the latest block, so these must be compared after each feed. The ducker is built on
 * such a follower and must return its input unaltered.
 */
#include <gtest/gtest.h>

#include "engine/Ducker.h"
#include "engine/EnvelopeFollower.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr int rate = 48000;

// "envF release": 2^(10x + 1) ms; 0.5 gives 64 ms.
MPF releaseParameter() { return MPF ("envF release", 38, 0.5f, [] (float x) { return std::pow (2.0f, 10.0f * x + 1.0f); }); }

// Sends the samples in blocks of at most 256 with a shorter last one: 50 ms is 2400 samples, nine
// full blocks and one of 96.
void feedConstant (EnvelopeFollower& follower, float value, int samples)
{
    juce::AudioBuffer<float> b (2, 256);
    for (int done = 0; done < samples; done += 256)
    {
        const int n = std::min (256, samples - done);
        // The last argument lets a shorter block reuse the memory. The old contents are not kept,
        // so each block is filled again.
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
    // Halfway through the attack the remaining distance is the square root of 0.001, about 0.032,
    // so the level is near 0.968.
    EXPECT_NEAR (follower.getSlowEnvelope().levels[0], 1.0f - std::sqrt (0.001f), 1e-3f); // half its 100 ms attack

    // Another second brings both envelopes practically to 1, so the fall that follows starts from
    // a known level.
    feedConstant (follower, 1.0f, rate);
    feedConstant (follower, 0.0f, rate * 64 / 1000);
    EXPECT_NEAR (follower.getFastEnvelope().levels[1], 0.001f, 1e-5f);
    // 64 ms is a tiny part of 20 s: the slow level has only dropped to about 0.978 while the fast
    // one has lost 60 dB.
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
    // The last stored value and the running level are the same number, hence the exact comparison.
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
        // The three amounts scale to -1, 0 and 1: both ends of the range and its middle.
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

namespace
{
// Each follower on its own, channel by channel, as plainly as it can be written.
struct PlainFollower
{
    // Each channel has its own level, so a mono block leaves the second one where it was.
    float level[2] = {};
    juce::AudioBuffer<float> values { 2, 256 };

    // The power is taken in double and then rounded to float; 3072 samples give about 0.99775. A
    // length of zero gives 0, so the level follows the input at once.
    static float factor (float samples) { return samples > 0.0f ? (float) std::pow (0.001, 1.0 / (double) samples) : 0.0f; }

    void follow (const juce::AudioBuffer<float>& in, double attackSeconds, float releaseMs, double sampleRate)
    {
        const float attack = factor ((float) (attackSeconds * sampleRate));
        const float decay = factor ((float) (releaseMs / 1000.0 * sampleRate));
        for (int ch = 0; ch < juce::jmin (2, in.getNumChannels()); ++ch)
            for (int i = 0; i < in.getNumSamples(); ++i)
            {
                float a = std::abs (in.getSample (ch, i));
                // A non-finite sample counts as silence and the level decays through it. Otherwise
                // a NaN would remain in the level for good.
                if (! std::isfinite (a))
                    a = 0.0f;
                // A level equal to the input takes the decay branch; only a strictly louder sample
                // uses the attack.
                const float e = level[ch] < a ? attack : decay;
                level[ch] = level[ch] * e + (1.0f - e) * a;
                // Only the first 256 values are kept, but the level runs on to the end of the
                // block: after 600 samples it belongs to sample 599, while the last value kept is
                // that of sample 255.
                if (i < 256)
                    values.setSample (ch, i, level[ch]);
            }
    }
};

// The values of the channels the block had, and both levels.
void expectSameFollower (const EnvelopeFollower::Envelope& e, const PlainFollower& p, int stored, int channels, const char* what)
{
    // Both levels are compared even after a mono block, because the missing channel must hold its
    // level. Its stored values are left out, as that block gave it none.
    for (int ch = 0; ch < 2; ++ch)
    {
        ASSERT_EQ (e.levels[(size_t) ch], p.level[ch]) << what << ", channel " << ch;
        for (int i = 0; i < (ch < channels ? stored : 0); ++i)
            ASSERT_EQ (e.values.getSample (ch, i), p.values.getSample (ch, i)) << what << ", channel " << ch << ", sample " << i;
    }
}
}

TEST (EnvelopeFollower, BothFollowersMatchTheirPlainPerChannelArithmetic)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<int> blockLengths;
        std::vector<int> blockChannels; // repeating
        float release;                  // normalised "envF release"
    };
    // The release settings 0, 0.5 and 0.9 mean 2, 64 and 1024 ms, so the decay ranges from 96
    // samples to far longer than the signal.
    const Case cases[] = {
        { "host blocks", { 256 }, { 2 }, 0.5f },
        { "odd blocks, short release", { 1, 37, 129 }, { 2 }, 0.0f },
        { "blocks longer than the kept values", { 300, 600 }, { 2 }, 0.9f },
        { "mono blocks between stereo ones", { 100, 256 }, { 2, 1, 1, 2 }, 0.5f },
    };

    for (const auto& c : cases)
    {
        TimeInfo timeInfo;
        timeInfo.sampleRate = rate;
        auto release = releaseParameter();
        release.setValueNotifyingHost (c.release);
        EnvelopeFollower follower (timeInfo, release);
        // These live as long as the follower under test, so a difference in one block would carry
        // on into the next.
        PlainFollower fast, slow;

        juce::AudioBuffer<float> signal (2, 6000);
        testsignals::fillNoise (signal, 3);
        // The drop to a thousandth and the silence after it keep the decay running for long. With
        // the 2 ms release the level loses 60 dB every 96 samples and gets down to where float
        // precision runs out.
        for (int i = 3000; i < 6000; ++i)
            for (int ch = 0; ch < 2; ++ch)
                signal.setSample (ch, i, signal.getSample (ch, i) * (i < 4000 ? 1.0e-3f : 0.0f)); // a fall, then silence
        signal.setSample (0, 500, nan);
        signal.setSample (1, 900, -inf);

        size_t block = 0;
        for (int pos = 0; pos < signal.getNumSamples(); ++block)
        {
            const int n = juce::jmin (c.blockLengths[block % c.blockLengths.size()], signal.getNumSamples() - pos);
            const int channels = c.blockChannels[block % c.blockChannels.size()];
            // A view of the signal without a copy. Its channel count changes from block to block
            // in the mono case, and the last block is cut to what remains.
            const juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, pos, n);
            follower.feed (view);
            // The fast reference takes its release from the parameter, the slow one from the
            // follower's own fixed time, so changing the parameter must affect the fast envelope
            // alone.
            fast.follow (view, 0.05, release.getStaticValueScaled(), rate);
            slow.follow (view, 0.1, follower.slowReleaseMs, rate);
            expectSameFollower (follower.getFastEnvelope(), fast, juce::jmin (n, 256), channels, c.name);
            expectSameFollower (follower.getSlowEnvelope(), slow, juce::jmin (n, 256), channels, c.name);
            pos += n;
        }
    }
}
