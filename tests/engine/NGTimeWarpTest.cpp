#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "engine/NGTimeWarp.h"
#include "tests/support/TestSignals.h"

#include <cmath>

namespace
{
// The block on the processor's time-warp graph, at 44100 Hz and 120 BPM, switched on, with a
// pattern of `beats` (the "Time Warp Length" steps 0.5, 1, 2, 4, 8, 16).
struct WarpRig
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    NGTimeWarp warp { timeInfo, &parameters.timeWarp.formula, *parameters.positionDelayBeatsRange, *parameters.ngTimeWarpOnOff };

    explicit WarpRig (double beats = 1.0, double bpm = 120.0)
    {
        timeInfo.sampleRate = 44100;
        warp.prepareForRate (44100);
        timeInfo.bpm = bpm;
        timeInfo.ppqPosition = 0.0;
        parameters.ngTimeWarpOnOff->setValueNotifyingHost (1.0f);
        parameters.positionDelayBeatsRange->setValueNotifyingHost ((float) (std::log2 (beats / 0.5) / 5.0));
    }

    void setCurve (std::vector<Point> points) { ASSERT_TRUE (parameters.timeWarp.formula.setPoints (std::move (points))); }

    // The input as one long signal, rendered in sub-blocks with the clock advancing after each.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int block = 256)
    {
        juce::AudioBuffer<float> out;
        out.makeCopyOf (input);
        for (int start = 0; start < out.getNumSamples(); start += block)
        {
            const int n = std::min (block, out.getNumSamples() - start);
            juce::AudioBuffer<float> chunk (out.getArrayOfWritePointers(), 2, start, n);
            warp.render (chunk);
            timeInfo.ppqPosition += timeInfo.bpm / 60.0 / timeInfo.sampleRate * n;
        }
        return out;
    }
};

// A signal whose value at any time is known: a slow sine, different on each side.
double signalAt (int channel, double t) { return 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * (channel == 0 ? 37.0 : 53.0) * t / 44100.0); }

juce::AudioBuffer<float> slowSines (int n)
{
    juce::AudioBuffer<float> b (2, n);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, (float) signalAt (ch, i));
    return b;
}
}

TEST (NGTimeWarp, SwitchedOffThePassesTheChunkAndRecordsNothing)
{
    WarpRig rig;
    rig.parameters.ngTimeWarpOnOff->setValueNotifyingHost (0.0f);
    juce::AudioBuffer<float> noise (2, 1000);
    testsignals::fillNoise (noise, 9);
    const auto out = rig.render (noise);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (out.getSample (ch, i), noise.getSample (ch, i));
    EXPECT_EQ (rig.warp.getWriteIndex(), 0);
}

namespace
{
struct WarpDelayCase
{
    float curveValue;
    double beats, bpm;
    int delay; // samples, the 5 of latency included
};
}

class NGTimeWarpFlat : public ::testing::TestWithParam<WarpDelayCase> {};

TEST_P (NGTimeWarpFlat, AFlatCurveIsAConstantDelay)
{
    const auto c = GetParam();
    WarpRig rig (c.beats, c.bpm);
    rig.setCurve ({ { 0.0, c.curveValue, 0.0 }, { 1.0, c.curveValue, 0.0 } });

    const int n = c.delay + 3000;
    juce::AudioBuffer<float> noise (2, n);
    testsignals::fillNoise (noise, 4);
    const auto out = rig.render (noise);

    // An integer read position returns the stored sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (out.getSample (ch, i), i >= c.delay ? noise.getSample (ch, i - c.delay) : 0.0f, 1e-6f) << ch << " " << i;
}

INSTANTIATE_TEST_SUITE_P (Cases, NGTimeWarpFlat, ::testing::Values (
    WarpDelayCase { 1.0f, 1.0, 120.0, 5 },
    WarpDelayCase { 0.0f, 1.0, 120.0, 22050 + 5 },
    WarpDelayCase { 0.0f, 0.5, 90.0, 14700 + 5 },
    // 16 beats at 60 BPM are 705600 samples, far more than the 5 s ring holds: the delay stops at
    // the oldest sample still in the ring instead of wrapping round to newer audio.
    WarpDelayCase { 0.0f, 16.0, 60.0, 220500 - 1 - 4 - 1 }));

TEST (NGTimeWarp, ARisingCurvePlaysAnOctaveUpAndJumpsBackAtEachPattern)
{
    WarpRig rig (1.0, 120.0); // 22050 samples per pattern
    rig.parameters.timeWarp.formula.resetPoints(); // the straight line from 0 to 1

    const int pattern = 22050;
    const auto input = slowSines (3 * pattern);
    const auto out = rig.render (input);

    // In pattern 2 the delay shrinks from a pattern to nothing: sample k reads 2k - pattern - 5
    // after the pattern's start.
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < pattern; k += 37)
        {
            const int i = 2 * pattern + k;
            const double source = i - 5.0 - (pattern - k);
            ASSERT_NEAR (out.getSample (ch, i), signalAt (ch, source), 2e-3) << ch << " " << k;
        }
}

TEST (NGTimeWarp, AFallingCurveHoldsTheReadAtThePatternsStart)
{
    WarpRig rig (1.0, 120.0);
    rig.setCurve ({ { 0.0, 1.0, 0.0 }, { 1.0, 0.0, 0.0 } });

    const int pattern = 22050;
    const auto input = slowSines (3 * pattern);
    const auto out = rig.render (input);

    for (int k = 0; k < pattern; k += 41)
        ASSERT_NEAR (out.getSample (0, 2 * pattern + k), signalAt (0, 2 * pattern - 5.0), 2e-3) << k;
}

TEST (NGTimeWarp, TheRingScalesWithTheSampleRateAndClearsInSlices)
{
    WarpRig rig;
    EXPECT_EQ (rig.warp.getLength(), 220500);
    rig.warp.prepareForRate (96000);
    EXPECT_EQ (rig.warp.getLength(), 480000);
    EXPECT_NEAR (rig.warp.getMaximumDelay(), 480000 - 11, 0.5);

    rig.timeInfo.sampleRate = 96000;
    rig.setCurve ({ { 0.0, 1.0, 0.0 }, { 1.0, 1.0, 0.0 } });
    juce::AudioBuffer<float> noise (2, 512);
    testsignals::fillNoise (noise, 2);
    rig.render (noise);
    EXPECT_EQ (rig.warp.getWriteIndex(), 512);

    // After the history clearing the warp starts over on silence.
    rig.warp.resetWriteIndex();
    for (int pos = 0; pos < rig.warp.getLength(); pos += 16384)
        rig.warp.clearRange (pos, 16384);
    rig.setCurve ({ { 0.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } });
    const auto out = rig.render (noise);
    EXPECT_EQ (out.getMagnitude (0, 512), 0.0f);
}

TEST (NGTimeWarp, IdenticalSidesStayIdenticalAndNothingIsNaN)
{
    WarpRig rig (2.0, 133.0);
    rig.parameters.timeWarp.formula.resetPoints();
    juce::AudioBuffer<float> b (2, 30000);
    testsignals::fillNoise (b, 8);
    b.copyFrom (1, 0, b, 0, 0, 30000);
    rig.timeInfo.ppqPosition = -3.7; // before the song's start
    const auto out = rig.render (b, 100);
    EXPECT_TRUE (testsignals::allFinite (out));
    for (int i = 0; i < 30000; ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << i;
}
