/*
 * Exercises the blocks that make up a signal chain: a serial group, a parallel sum with ramped
 * gains, and a fixed delay. Each test renders a buffer in place, then compares it with known
 * values or with a plain reference that does the same work sample by sample. The delay and the
 * ramped gains carry state from one block to the next, so the tests split signals into uneven
 * sub-blocks and compare across several renders. Small helper processors serve as branches, and
 * the noise inputs are seeded per call.
 */
#include <gtest/gtest.h>

#include "engine/DSPFixedIntegerDelay.h"
#include "engine/DSPGain.h"
#include "engine/DSPGroup.h"
#include "engine/DSPParallel.h"
#include "tests/support/TestSignals.h"

#include <functional>
#include <vector>

namespace
{
// Leaves the audio alone and only appends its tag, so the log shows the order of the render calls.
// The log is held by reference and must outlive the recorder.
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
    // In decibels this is 10^(-6.0206 / 20) = 0.5, so the sum with the untouched branch is 1 + 0.5
    // = 1.5 times the input.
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
    // Zero while the parallel is constructed and during the first render, so that block starts and
    // ends its ramp at 0 and comes out silent.
    float gain = 0.0f;
    DSPParallel parallel ({ &identity }, [&] (int) { return gain; });

    juce::AudioBuffer<float> ones (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 64);
    parallel.render (ones);
    EXPECT_EQ (ones.getSample (0, 63), 0.0f);

    gain = 1.0f;
    // The first render overwrote the buffer with zeros, so the ones have to be written again
    // before the ramp can be seen.
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (ones.getWritePointer (ch), 1.0f, 64);
    parallel.render (ones);
    // The ramp goes from 0 to 1 in steps of 1/64 and sample k gets k/64: 0 at the first sample,
    // 0.5 at 32, and 63/64 at the last. The full gain is first reached by the following block.
    EXPECT_EQ (ones.getSample (0, 0), 0.0f);
    EXPECT_NEAR (ones.getSample (1, 32), 0.5f, 1e-6f);
    EXPECT_NEAR (ones.getSample (0, 63), 63.0f / 64.0f, 1e-6f);
}

TEST (SignalChain, ParallelWithoutBranchesRendersSilence)
{
    DSPParallel parallel ({}, [] (int) { return 1.0f; });
    juce::AudioBuffer<float> buffer (2, 32);
    // Noise goes in so that a silent result proves the buffer was cleared, not merely left as it
    // was.
    testsignals::fillNoise (buffer, 8);
    parallel.render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 32), 0.0f);
}

TEST (SignalChain, FixedDelayMovesAnImpulseFiveSamplesAcrossSubBlockEdges)
{
    // Sub-blocks start at 0, 3, 6, 9, 12 and 15. The impulses come out at 5, 7 and 11, so each
    // leaves in a later sub-block than the one it entered.
    for (int impulseAt : { 0, 2, 6 })
    {
        DSPFixedIntegerDelay delay (5);
        juce::AudioBuffer<float> whole (2, 16);
        testsignals::fillImpulse (whole, impulseAt);

        // Rendered in sub-blocks of 3 so the delayed impulse crosses an edge.
        for (int pos = 0; pos < 16; pos += 3)
        {
            // The view refers to the memory of the whole buffer, so each render changes it in
            // place. The last sub-block holds a single sample.
            juce::AudioBuffer<float> view (whole.getArrayOfWritePointers(), 2, pos, juce::jmin (3, 16 - pos));
            delay.render (view);
        }

        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (whole.getSample (1, i), i == impulseAt + 5 ? 1.0f : 0.0f) << "impulse at " << impulseAt << ", sample " << i;
    }
}

TEST (SignalChain, FixedDelayGivesEachSampleBackExactlyItsLengthLater)
{
    // Line lengths shorter and longer than a block, blocks shorter and longer than the line,
    // and a mono block that must leave the right channel's line alone.
    struct Case
    {
        int length;
        std::vector<int> blockLengths;
        std::vector<int> blockChannels; // per block, repeating
    };
    // Block lengths and channel counts repeat independently. In the third case, three lengths
    // against four channel counts let the mono block meet each of 256, 4 and 6 samples in turn.
    const Case cases[] = {
        { 1, { 256 }, { 2 } },
        { 5, { 256, 3, 5, 1, 100 }, { 2 } },
        { 5, { 256, 4, 6 }, { 2, 1, 2, 2 } },
        { 37, { 256, 36, 37, 38, 7 }, { 2 } },
        { 256, { 256, 255, 1, 300 }, { 2 } },
        { 300, { 256, 17 }, { 2, 1 } },
    };

    for (const auto& c : cases)
    {
        constexpr int total = 3000;
        juce::AudioBuffer<float> signal (2, total);
        testsignals::fillNoise (signal, 11);
        juce::AudioBuffer<float> expected;
        expected.makeCopyOf (signal);

        // The plain ring, one sample and channel at a time.
        std::vector<float> ring[2] = { std::vector<float> ((size_t) c.length), std::vector<float> ((size_t) c.length) };
        size_t at = 0;

        DSPFixedIntegerDelay delay (c.length);
        size_t block = 0;
        for (int pos = 0; pos < total; ++block)
        {
            const int n = juce::jmin (c.blockLengths[block % c.blockLengths.size()], total - pos);
            const int channels = c.blockChannels[block % c.blockChannels.size()];
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), channels, pos, n);
            delay.render (view);

            for (int i = pos; i < pos + n; ++i)
            {
                for (int ch = 0; ch < channels; ++ch)
                {
                    // The input must be saved before its slot is overwritten with the delayed
                    // value, because expected serves as both input and output.
                    const float in = expected.getSample (ch, i);
                    expected.setSample (ch, i, ring[ch][at]);
                    ring[ch][at] = in;
                }
                // Both channels share one position, and it advances during mono blocks too. The
                // right channel's slots passed over then keep their older samples, which come out
                // when a later stereo block reaches them.
                at = (at + 1) % (size_t) c.length;
            }
            pos += n;
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (signal.getSample (ch, i), expected.getSample (ch, i)) << "length " << c.length << ", channel " << ch << ", sample " << i;
    }
}

TEST (SignalChain, FixedDelayResetForgetsWhatItHeld)
{
    DSPFixedIntegerDelay delay (5);
    // Four samples are fewer than the delay of five, so all of them are still held after the first
    // render. Without the reset, the second block would give three of them back at samples 1 to 3.
    juce::AudioBuffer<float> buffer (2, 4);
    testsignals::fillNoise (buffer, 3);
    delay.render (buffer);
    delay.reset();
    buffer.clear();
    delay.render (buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 4), 0.0f);
}

namespace
{
// The parallel sum written plainly: every branch renders a cleared two-channel buffer holding a
// copy of the input, is scaled by its ramped gain, and the output is zeroed and the branches
// added to it in order.
struct PlainParallel
{
    std::vector<DSPProcess*> branches;
    std::function<float (int)> gainFunction;
    std::vector<float> lastGains;

    // Gains are read once here, so the first block ramps from the value in force at construction
    // and stays level if nothing has changed since.
    PlainParallel (std::vector<DSPProcess*> b, std::function<float (int)> g) : branches (std::move (b)), gainFunction (std::move (g))
    {
        for (size_t i = 0; i < branches.size(); ++i)
            lastGains.push_back (gainFunction ((int) i));
    }

    void render (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        const int channels = juce::jmin (2, buffer.getNumChannels());
        std::vector<juce::AudioBuffer<float>> outputs;
        for (size_t b = 0; b < branches.size(); ++b)
        {
            juce::AudioBuffer<float> branch (2, n);
            // For a mono buffer the branch still renders two channels, the right one silent at its
            // input. Its right output is dropped when the branches are summed.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    branch.setSample (ch, i, ch < channels ? buffer.getSample (ch, i) : 0.0f);
            branches[b]->render (branch);

            const float target = gainFunction ((int) b), start = lastGains[b];
            // The ramp stops one step short of its target: from 0.25 to 0.75 over 100 samples the
            // step is 0.005 and the last sample gets 0.745. Storing the target as the next start
            // makes the following block continue without a jump.
            const float step = (target - start) / (float) n;
            for (int ch = 0; ch < 2; ++ch)
                for (int k = 0; k < n; ++k)
                    branch.setSample (ch, k, branch.getSample (ch, k) * (start + (float) k * step));
            lastGains[b] = target;
            outputs.push_back (branch);
        }

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
            {
                // Branches are added in list order because float addition rounds differently in
                // another order, and the comparison with this sum is exact.
                float sum = 0.0f;
                for (auto& o : outputs)
                    sum += o.getSample (ch, i);
                buffer.setSample (ch, i, sum);
            }
    }
};

// Remembers its last input and mixes the left channel into the right one, so a branch that got
// a wrong copy, stale samples or an unzeroed right channel shows it.
struct Smear : DSPProcess
{
    float previous[2] = {};
    void render (juce::AudioBuffer<float>& buffer) override
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float l = left[i];
            left[i] = 0.75f * l + 0.25f * previous[0];
            previous[0] = l;
            if (right != nullptr)
            {
                const float r = right[i];
                // Uses the saved l, since left[i] already holds the filtered value by now.
                right[i] = 0.5f * r + 0.125f * previous[1] + 0.25f * l;
                previous[1] = r;
            }
        }
    }
};

// One set of processors per sum under test. The smear and the delay keep history, so sharing them
// between two sums would feed each the other's samples.
struct BranchSet
{
    Smear smear;
    DSPFixedIntegerDelay delay { 5 };
    DSPGain gain;
    PassThrough identity;

    BranchSet() { gain.gain = -3.0f; }

    // Returns pointers into this set, which must outlive whatever renders them. The count may not
    // exceed four, the length of the list.
    std::vector<DSPProcess*> first (int count)
    {
        const std::vector<DSPProcess*> all { &smear, &delay, &gain, &identity };
        return { all.begin(), all.begin() + count };
    }
};
}

// The sum renders its first branch in place and clears nothing a copy fills: every output
// sample equals the plain sum's, for one to four branches, stereo and mono buffers, gains held
// at 1 and gains that ramp, and sub-blocks of every length.
TEST (SignalChain, ParallelGivesThePlainSumOfSeparateBranchBuffers)
{
    struct Case
    {
        int branches, channels;
        bool rampedGains;
    };
    const Case cases[] = { { 1, 2, false }, { 2, 2, false }, { 2, 2, true }, { 3, 2, true },
                           { 4, 2, false }, { 2, 1, false }, { 3, 1, true } };
    constexpr int lengths[] = { 256, 1, 100, 17, 256, 255 };

    for (const auto& c : cases)
    {
        int block = 0;
        // Reads the block counter by reference, so both sums see the same gains within a round.
        // With ramping, branch 1 gets 0.75, 1.25, 0.25 over the first three blocks and then
        // repeats, which covers ramps both up and down.
        const auto gains = [&] (int branch)
        {
            return c.rampedGains ? 0.25f + 0.5f * (float) ((block + branch) % 3) : 1.0f;
        };
        BranchSet mine, reference;
        DSPParallel parallel (mine.first (c.branches), gains);
        PlainParallel plain (reference.first (c.branches), gains);
        parallel.prepare (256);

        // Twelve rounds pass through the six lengths twice with the same processors, so state left
        // by a long block meets a short one and the reverse, as when 256 samples are followed by
        // 1.
        for (int round = 0; round < 12; ++round, ++block)
        {
            const int n = lengths[round % 6];
            juce::AudioBuffer<float> a (c.channels, n);
            testsignals::fillNoise (a, (uint32_t) round + 1);
            // Copied before either render, because both work in place and need the same input.
            juce::AudioBuffer<float> b (a);
            parallel.render (a);
            plain.render (b);

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i))
                        << c.branches << " branches, " << c.channels << " channels, block " << round << ", sample " << i;
        }
    }
}
