// The history's rings: made only by prepare(), fed and fed back as a plain sample-by-sample
// ring would be, and cleared only as far as they were written.
#include <gtest/gtest.h>

#include "engine/CircularBuffer.h"
#include "tests/support/HistoryRig.h"
#include "tests/support/TestSignals.h"

#include <climits>
#include <cmath>
#include <vector>

namespace
{
using Rings = HistoryRig;

// The ring arithmetic written plainly, one sample at a time: every input sample adds the
// feedback waiting at its position and zeroes it; every feedback write adds to the ring delay
// samples after its chunk's start, channels swapped and scaled. A new gain glides linearly over
// glide samples; a new delay crossfades from the old over fade samples, the weight of the new
// rising to 1 on the fade's last sample.
struct PlainRings
{
    int length, glide, fade;
    std::vector<float> live[2], feedback[2];
    int writeIndex = 0, chunkStart = 0;
    bool taken = false;
    float gain = 0.0f, goal = 0.0f, step = 0.0f;
    int gainLeft = 0, delay = 0, from = 0, fadeLeft = 0;

    PlainRings (int ringLength, int sampleRate)
        : length (ringLength),
          glide ((int) std::lround (CircularBuffer::glideSeconds * sampleRate)),
          fade ((int) std::lround (CircularBuffer::delayFadeSeconds * sampleRate))
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            live[ch].assign ((size_t) length, 0.0f);
            feedback[ch].assign ((size_t) length, 0.0f);
        }
    }

    void feed (const juce::AudioBuffer<float>& input, float balance)
    {
        chunkStart = writeIndex;
        const float gains[2] = { std::cos (balance * 1.570796327f), std::sin (balance * 1.570796327f) };
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = input.getSample (ch, i);
                live[ch][(size_t) writeIndex] = (std::isfinite (x) ? x * gains[ch] : 0.0f) + feedback[ch][(size_t) writeIndex];
                feedback[ch][(size_t) writeIndex] = 0.0f;
            }
            writeIndex = (writeIndex + 1) % length;
        }
    }

    void delayFeed (const juce::AudioBuffer<float>& cleanedSum, int delaySamples, float newGain)
    {
        const int n = cleanedSum.getNumSamples();
        const int wanted = std::clamp (delaySamples, 0, length);
        if (! taken)
        {
            gain = goal = newGain;
            delay = wanted;
            taken = true;
        }
        else if (newGain != goal)
        {
            goal = newGain;
            gainLeft = glide;
            step = (goal - gain) / (float) gainLeft;
        }
        if (gain == 0.0f && gainLeft == 0)
        {
            delay = wanted;
            fadeLeft = 0;
            return;
        }

        const auto add = [&] (int tap, int i, float weight)
        {
            const int k = (chunkStart + std::clamp (tap, std::min (n, length), length) + i) % length;
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = cleanedSum.getSample (1 - ch, i);
                feedback[ch][(size_t) k] += (std::isfinite (x) ? x : 0.0f) * weight;
            }
        };
        for (int i = 0; i < n; ++i)
        {
            if (fadeLeft == 0 && wanted != delay)
            {
                from = delay;
                delay = wanted;
                fadeLeft = fade;
            }
            if (gainLeft > 0)
                gain = --gainLeft == 0 ? goal : gain + step;

            float incoming = 1.0f;
            if (fadeLeft > 0)
                incoming = 1.0f - (float) --fadeLeft / (float) fade;
            add (delay, i, gain * incoming);
            if (incoming < 1.0f)
                add (from, i, gain * (1.0f - incoming));
        }
    }
};

// Samples compared by value: a sum with a zero may turn -0 into +0.
void expectSameRings (const CircularBuffer& buffer, const PlainRings& plain, const char* when)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < plain.length; ++i)
        {
            ASSERT_EQ (buffer.getLiveBuffer().getSample (ch, i), plain.live[ch][(size_t) i]) << when << ", live " << ch << " at " << i;
            ASSERT_EQ (buffer.getFeedbackBuffer().getSample (ch, i), plain.feedback[ch][(size_t) i]) << when << ", feedback " << ch << " at " << i;
        }
}
}

TEST (CircularBufferRings, NothingIsHeldBeforePrepareAndEveryUseIsSilent)
{
    Rings r;
    EXPECT_EQ (r.buffer.getLength(), 0);
    EXPECT_EQ (r.buffer.getLiveBuffer().getNumSamples(), 0);
    EXPECT_EQ (r.buffer.getFeedbackBuffer().getNumSamples(), 0);

    juce::AudioBuffer<float> chunk (2, 256);
    testsignals::fillNoise (chunk, 1);
    r.buffer.feed (chunk, 0.5f);
    r.buffer.delayFeed (chunk, 1000, 1.0);
    r.buffer.clearRange (0, 1000);
    EXPECT_EQ (r.buffer.getWrittenLength(), 0);

    juce::AudioBuffer<float> out (2, 64);
    testsignals::fillNoise (out, 2);
    double position = 100.5;
    EXPECT_TRUE (r.buffer.isReadEmptySinc (position, 0.0, 1.0, false, 0.0, 64));
    EXPECT_EQ (r.buffer.readSinc (out, 100.5, 0.0, 1.0, false, 0.0), 100.5);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (out.getMagnitude (ch, 0, 64), 0.0f);

    ModulatorsState voice;
    voice.voiceIndex = 0;
    for (int grain = 0; grain < 3; ++grain)
        EXPECT_EQ (r.buffer.correlatedPositionSolve (voice, 500.0, 0.0, grain * 300.0, 512.0, 1.0, true), 500.0);
    EXPECT_EQ (r.buffer.wrapPosition (123.0), 0.0);
}

TEST (CircularBufferRings, AreMadeOnceForARateAndAgainOnlyWhenTheRateChanges)
{
    Rings r;
    r.buffer.prepare (48000);
    ASSERT_EQ (r.buffer.getLength(), 960000);
    const float* live = r.buffer.getLiveBuffer().getReadPointer (0);
    const float* feedback = r.buffer.getFeedbackBuffer().getReadPointer (0);

    juce::AudioBuffer<float> chunk (2, 256);
    testsignals::fillNoise (chunk, 3);
    r.buffer.feed (chunk, 0.5f);

    r.buffer.prepare (48000);
    EXPECT_EQ (r.buffer.getLiveBuffer().getReadPointer (0), live);
    EXPECT_EQ (r.buffer.getFeedbackBuffer().getReadPointer (0), feedback);
    EXPECT_NE (r.buffer.getLiveBuffer().getSample (0, 10), 0.0f);

    r.buffer.prepare (96000);
    EXPECT_EQ (r.buffer.getLength(), 1920000);
    EXPECT_EQ (r.buffer.getWrittenLength(), 0);
    for (const auto* ring : { &r.buffer.getLiveBuffer(), &r.buffer.getFeedbackBuffer() })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (ring->getMagnitude (ch, 0, ring->getNumSamples()), 0.0f);
}

// Feedback off for more than a lap, then on with delays from the shortest to a whole lap, then
// off again: the rings hold what the plain ring holds after every stretch, gliding and fading
// included, in host-like chunk lengths that cross the end of the ring.
TEST (CircularBufferRings, FeedAndFeedbackMatchThePlainRingWithFeedbackOnAndOff)
{
    struct Stretch
    {
        const char* name;
        int samples;
        double gain;
        int delay;
    };
    const Stretch stretches[] = {
        { "no feedback", 170000, 0.0, 3000 },
        { "short delay", 20000, 0.6, 10 },
        { "long delay", 30000, 0.9, 150000 },
        { "whole lap", 5000, 0.5, INT_MAX },
        { "off, repeats still due", 20000, 0.0, 800 },
        { "off for a lap", 170000, 0.0, 800 },
        { "on again", 9000, 1.0, 4000 },
    };
    constexpr int chunkLengths[] = { 256, 100, 17, 256, 253 };

    Rings r;
    r.timeInfo.sampleRate = 8000;
    r.buffer.prepare (8000);
    PlainRings plain (r.buffer.getLength(), 8000);
    ASSERT_EQ (plain.length, 160000);

    uint32_t seed = 1;
    int round = 0;
    for (const auto& stretch : stretches)
    {
        for (int done = 0; done < stretch.samples;)
        {
            const int n = std::min (chunkLengths[round++ % 5], stretch.samples - done);
            juce::AudioBuffer<float> input (2, n), sum (2, n);
            testsignals::fillNoise (input, seed++);
            testsignals::fillNoise (sum, seed++, 0.3f);

            r.buffer.feed (input, 0.5f);
            plain.feed (input, 0.5f);
            r.buffer.delayFeed (sum, stretch.delay, stretch.gain); // cleans sum in place
            plain.delayFeed (sum, stretch.delay, (float) stretch.gain);
            done += n;
        }
        expectSameRings (r.buffer, plain, stretch.name);
    }
}

TEST (CircularBufferRings, ClearingFromTheTopDownEmptiesWhatWasWrittenAndLeavesTheRestUntouched)
{
    Rings r;
    r.buffer.prepare (44100);
    juce::AudioBuffer<float> chunk (2, 256);
    for (int b = 0; b < 100; ++b)
    {
        testsignals::fillNoise (chunk, (uint32_t) b + 1);
        r.buffer.feed (chunk, 0.5f);
        r.buffer.delayFeed (chunk, 30000, 0.5);
    }
    // The input wrote 25600 samples; the last feedback lands up to 30000 + 25600 in.
    EXPECT_EQ (r.buffer.getWrittenLength(), 25344 + 30000 + 256);

    r.buffer.resetAnalysisState();
    constexpr int slice = 16384;
    for (int top = r.buffer.getWrittenLength(); top > 0; top -= slice)
        r.buffer.clearRange (std::max (0, top - slice), std::min (top, slice));

    EXPECT_EQ (r.buffer.getWrittenLength(), 0);
    for (const auto* ring : { &r.buffer.getLiveBuffer(), &r.buffer.getFeedbackBuffer() })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (ring->getMagnitude (ch, 0, ring->getNumSamples()), 0.0f);

    // A new start hears no feedback from before the clearing.
    juce::AudioBuffer<float> silence (2, 256);
    silence.clear();
    for (int b = 0; b < 300; ++b)
        r.buffer.feed (silence, 0.5f);
    EXPECT_EQ (r.buffer.getLiveBuffer().getMagnitude (0, 0, 300 * 256), 0.0f);
}
