/*
 * Filters the same signal through BiquadDF1 and through a plain double-precision biquad, then
 * compares the two outputs bit for bit. One test sends a single filter through process in
 * consecutive blocks; the other hands a group of filters to processQueue, each with its own block
 * length, until all have reached the end of their signals. Filter and reference carry state from
 * block to block, so both start fresh for a case and must see the same windows in the same order.
 * The switch for the wide kernels is shared state: each test runs its cases with it on and off,
 * and leaves it on.
 */
#include <gtest/gtest.h>

#include "engine/BiquadDF1.h"
#include "engine/BiquadSolver.h"
#include "engine/StereoBiquadRun.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// One channel at a time in double, as the filter has always computed it: the stereo path must
// give the same bits.
struct ReferenceBiquad
{
    // Read back from the filter under test, so a difference in the output comes from the filtering
    // and not from the design of the coefficients.
    BiquadCoefficients c;
    // The last two inputs and outputs per channel, starting from silence. They stay in double:
    // keeping the float that was written out would change the low bits of later samples.
    double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {};

    // Filters in place and handles at most two channels; a third one keeps its input.
    void process (juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const double x = data[i];
                // The terms are added from left to right. Regrouping them can round differently,
                // which is enough to fail a comparison by bits.
                const double y = c.b0 * x + c.b1 * x1[ch] + c.b2 * x2[ch] - c.a1 * y1[ch] - c.a2 * y2[ch];
                // A NaN or an infinity would otherwise stay in the feedback for good. The sample
                // becomes 0 and this channel starts again from silence, while the other channel's
                // state is left alone.
                if (! std::isfinite (y))
                {
                    x1[ch] = x2[ch] = y1[ch] = y2[ch] = 0.0;
                    data[i] = 0.0f;
                    continue;
                }
                data[i] = (float) y;
                // The older value is moved first; the other way round, both delays would hold the
                // newest sample.
                x2[ch] = x1[ch];
                x1[ch] = x;
                y2[ch] = y1[ch];
                y1[ch] = y;
            }
        }
    }
};

juce::AudioBuffer<float> signal (int channels, int length, uint32_t seed)
{
    juce::AudioBuffer<float> buffer (channels, length);
    testsignals::fillNoise (buffer, seed);
    // For 3000 samples the impulses fall at 0, 97, 194 and so on up to 2910.
    for (int i = 0; i < length; i += 97)
        buffer.setSample (0, i, 1.0f);   // impulses on the left only, so the channels differ
    return buffer;
}

// Compares bytes instead of using ==, so that 0 and -0 count as different and equal NaN patterns
// as the same. It stops at the first difference, since the feedback would usually make a long run
// of failures follow. The size is taken from a, so b must be at least as large.
void expectSameBits (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, const std::string& what)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::memcmp (a.getReadPointer (ch) + i, b.getReadPointer (ch) + i, sizeof (float)) != 0)
            {
                ADD_FAILURE() << what << ": channel " << ch << " sample " << i << ": " << a.getSample (ch, i) << " vs " << b.getSample (ch, i);
                return;
            }
}
} // namespace

TEST (StereoBiquad, GivesTheSameBitsAsOneChannelAtATime)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A badChannel of -1 means that no bad sample is written, and bad is then not used.
    const struct { const char* name; BiquadType type; double frequency, q; int channels, blockSize; float bad; int badChannel; } cases[] = {
        { "low-pass 20 kHz", BiquadType::LowPass, 20000.0, 0.7071, 2, 256, 0.0f, -1 },
        { "high-pass 20 Hz", BiquadType::HighPass, 20.0, 0.7071, 2, 256, 0.0f, -1 },
        { "band-pass, odd blocks", BiquadType::BandPass, 1000.0, 4.0, 2, 7, 0.0f, -1 },
        { "notch, single samples", BiquadType::Notch, 300.0, 2.0, 2, 1, 0.0f, -1 },
        { "NaN on the right", BiquadType::LowPass, 5000.0, 0.7071, 2, 100, nan, 1 },
        { "infinity on the left", BiquadType::HighPass, 200.0, 0.7071, 2, 253, inf, 0 },
        { "mono", BiquadType::LowPass, 2000.0, 0.7071, 1, 256, 0.0f, -1 },
        { "three channels, the third untouched", BiquadType::LowPass, 2000.0, 0.7071, 3, 256, 0.0f, -1 },
    };

    // A single section runs through the wide pair kernel beside a silent partner where the
    // machine has it: with it and without it, the same bits.
    for (const bool wide : { true, false })
    for (const auto& c : cases)
    {
        stereobiquad::allowWideKernels (wide);
        auto input = signal (c.channels, 3000, 7);
        // Puts the bad value at samples 400, 1511 and 2622, so there is time between them to see
        // the filter start again from zero.
        if (c.badChannel >= 0)
            for (int i = 400; i < 3000; i += 1111)
                input.setSample (c.badChannel, i, c.bad);

        BiquadDF1 filter;
        ReferenceBiquad reference;
        filter.setCoefficients (BiquadSolver::solve (c.type, 48000.0, c.frequency, c.q));
        reference.c = filter.getCoefficients();

        juce::AudioBuffer<float> out, expected;
        out.makeCopyOf (input);
        expected.makeCopyOf (input);
        for (int pos = 0; pos < input.getNumSamples(); pos += c.blockSize)
        {
            const int n = juce::jmin (c.blockSize, input.getNumSamples() - pos);
            // These buffers point into out and expected without copying, so both filters work in
            // place. With blocks of 256 the last one has 3000 - 11 x 256 = 184 samples.
            juce::AudioBuffer<float> a (out.getArrayOfWritePointers(), c.channels, pos, n);
            juce::AudioBuffer<float> b (expected.getArrayOfWritePointers(), c.channels, pos, n);
            filter.process (a);
            reference.process (b);
        }
        expectSameBits (out, expected, std::string (c.name) + (wide ? ", wide" : ", plain"));
    }
    stereobiquad::allowWideKernels (true);
}

// Grains' filters run side by side over windows of unequal lengths, each taking a place in the
// register as another's window ends; each must come out as the plain arithmetic gives it alone,
// the wide kernel and the path without it alike, and a bad sample in one must not touch another.
TEST (StereoBiquad, QueuedFiltersSideBySideEachGiveTheirOwnBits)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One filter of a queue with its own window length. A bad of 0 stands for no bad sample; the
    // test looks for NaN only.
    struct Side
    {
        BiquadType type;
        double frequency, q;
        int channels, blockSize;
        float bad;
    };
    const struct { const char* name; std::vector<Side> sides; } cases[] = {
        { "equal blocks", { { BiquadType::LowPass, 800.0, 0.7071, 2, 256, 0.0f }, { BiquadType::LowPass, 12000.0, 3.0, 2, 256, 0.0f } } },
        { "first longer", { { BiquadType::LowPass, 300.0, 8.0, 2, 200, 0.0f }, { BiquadType::HighPass, 5000.0, 0.7071, 2, 61, 0.0f } } },
        { "second longer, odd blocks", { { BiquadType::BandPass, 2000.0, 2.0, 2, 3, 0.0f }, { BiquadType::LowPass, 150.0, 0.5, 2, 250, 0.0f } } },
        { "NaN in the first only", { { BiquadType::LowPass, 1000.0, 0.7071, 2, 128, nan }, { BiquadType::LowPass, 1000.0, 0.7071, 2, 128, 0.0f } } },
        { "NaN in the second only", { { BiquadType::LowPass, 9000.0, 1.0, 2, 77, 0.0f }, { BiquadType::Notch, 440.0, 4.0, 2, 100, nan } } },
        { "a mono window beside a stereo one", { { BiquadType::LowPass, 700.0, 0.7071, 1, 256, 0.0f }, { BiquadType::LowPass, 700.0, 0.7071, 2, 256, 0.0f } } },
        { "one alone", { { BiquadType::LowPass, 2500.0, 0.9, 2, 111, 0.0f } } },
        { "five of all lengths, one bad, one mono, one ending early",
          { { BiquadType::LowPass, 400.0, 0.7071, 2, 256, 0.0f }, { BiquadType::LowPass, 6000.0, 2.0, 2, 17, 0.0f },
            { BiquadType::LowPass, 90.0, 12.0, 2, 140, nan }, { BiquadType::HighPass, 3000.0, 0.7071, 1, 64, 0.0f },
            { BiquadType::LowPass, 15000.0, 0.6, 2, 1999, 0.0f } } },
        { "more than one queue's worth",
          std::vector<Side> (BiquadDF1::maxQueued + 3, Side { BiquadType::LowPass, 1200.0, 1.5, 2, 93, 0.0f }) },
    };

    for (const bool wide : { true, false })
    {
        stereobiquad::allowWideKernels (wide);
        for (const auto& c : cases)
        {
            const auto count = c.sides.size();
            std::vector<BiquadDF1> filters (count);
            std::vector<ReferenceBiquad> references (count);
            std::vector<juce::AudioBuffer<float>> out (count), expected (count);
            for (size_t k = 0; k < count; ++k)
            {
                const auto& side = c.sides[k];
                auto input = signal (side.channels, 2000, 11u + (uint32_t) k);
                // The NaN goes into the last channel: the right one of a stereo signal, the sole
                // one of a mono signal.
                if (std::isnan (side.bad))
                    input.setSample (side.channels - 1, 700, side.bad);
                // Raises Q by 1% per place in the queue. Filters made from the same Side thus
                // still differ, as with 1.5, 1.515 and 1.53 in the last case, and mixed-up
                // coefficients would show.
                filters[k].setCoefficients (BiquadSolver::solve (side.type, 48000.0, side.frequency, side.q * (1.0 + 0.01 * (double) k)));
                references[k].c = filters[k].getCoefficients();
                out[k].makeCopyOf (input);
                expected[k].makeCopyOf (input);
            }

            std::vector<int> pos (count, 0);
            // The filters finish at different times. One with blocks of 1999 gets 1999 samples,
            // then 1, then empty blocks for as long as another, such as one with blocks of 17,
            // still has samples left.
            while (std::any_of (pos.begin(), pos.end(), [] (int p) { return p < 2000; }))
            {
                std::vector<juce::AudioBuffer<float>> blocks;
                blocks.reserve (count);
                std::vector<juce::AudioBuffer<float>*> blockPointers;
                std::vector<BiquadDF1*> filterPointers;
                std::vector<int> n (count);
                for (size_t k = 0; k < count; ++k)
                {
                    n[k] = juce::jmin (c.sides[k].blockSize, 2000 - pos[k]);
                    blocks.emplace_back (out[k].getArrayOfWritePointers(), c.sides[k].channels, pos[k], n[k]);
                    filterPointers.push_back (&filters[k]);
                }
                // The addresses are taken once the vector is full, because growing it could move
                // the buffers and leave the pointers dangling.
                for (auto& block : blocks)
                    blockPointers.push_back (&block);
                // The whole group goes in with one call, even when count is above maxQueued.
                BiquadDF1::processQueue (filterPointers.data(), blockPointers.data(), (int) count);

                for (size_t k = 0; k < count; ++k)
                {
                    // The same window goes through the reference on its own, so nothing from the
                    // neighbouring filters can reach the expected result.
                    juce::AudioBuffer<float> e (expected[k].getArrayOfWritePointers(), c.sides[k].channels, pos[k], n[k]);
                    references[k].process (e);
                    pos[k] += n[k];
                }
            }
            for (size_t k = 0; k < count; ++k)
                expectSameBits (out[k], expected[k], std::string (c.name) + (wide ? ", wide" : ", plain") + ", filter " + std::to_string (k));
        }
    }
    stereobiquad::allowWideKernels (true);
}
