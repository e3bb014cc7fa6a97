#include <gtest/gtest.h>

#include "engine/GrainPhasor.h"

#include <cmath>
#include <vector>

namespace
{
struct Onset
{
    double offset, period, ppq, sampleTime;
    int grainIndex;
};

struct PhasorRig
{
    TimeInfo timeInfo;
    MPF rate { "Resolution", 1, 0.0f, [] (float x) { return std::pow (2.0f, 10.0f * x); } };
    std::vector<Onset> onsets;
    GrainPhasor phasor { 2, timeInfo, rate, [this] (double offset, double period, ModulatorsState& s)
    {
        onsets.push_back ({ offset, period, s.ppqPosition, s.sampleTime, s.grainIndex });
    } };

    PhasorRig (int sampleRate, double hz)
    {
        timeInfo.sampleRate = sampleRate;
        timeInfo.bpm = 120.0;
        rate.setValueNotifyingHost ((float) (std::log2 (hz) / 10.0));
    }
};
}

TEST (GrainPhasor, FiresOnItsFirstSampleThenOncePerPeriodAtTheExactWrap)
{
    PhasorRig rig (44100, 1024.0);
    for (int chunk = 0; chunk < 10; ++chunk)
    {
        rig.phasor.run (256);
        rig.timeInfo.ppqPosition += 256 * 120.0 / 60.0 / 44100.0; // as the processor advances it
    }

    ASSERT_GT (rig.onsets.size(), 50u);
    const double period = 44100.0 / 1024.0;
    // The phase starts at 0.999 and grows before the first sample's test: it wrapped
    // 0.001 x period samples after the moment one sample before the chunk.
    const double firstWrap = 0.001 * period - 1.0;
    EXPECT_NEAR (rig.onsets[0].offset, firstWrap, 1e-9);
    for (size_t k = 0; k < rig.onsets.size(); ++k)
    {
        const auto& o = rig.onsets[k];
        EXPECT_NEAR (o.period, period, 1e-9);
        EXPECT_EQ (o.grainIndex, (int) k);
        // Offsets are per chunk: the absolute onset time advances by one period.
        const double absolute = o.sampleTime - std::ceil (o.offset) + o.offset;
        EXPECT_NEAR (absolute, firstWrap + k * period, 1e-6) << k;
        // The voice's position and time are those of the onset sample.
        EXPECT_NEAR (o.ppq, o.sampleTime * 120.0 / 60.0 / 44100.0, 1e-9);
    }
}

TEST (GrainPhasor, ARateAboveTheSampleRateFiresAtMostOncePerSample)
{
    PhasorRig rig (500, 1024.0);
    rig.phasor.run (256);
    EXPECT_EQ (rig.onsets.size(), 256u);
    for (size_t i = 0; i < rig.onsets.size(); ++i)
    {
        EXPECT_GT (rig.onsets[i].offset, (double) i - 1.0);
        EXPECT_LE (rig.onsets[i].offset, (double) i);
    }
}

// The wrap subtracts where fmod would give the same bits: the onsets must be those of the loop
// that wraps with fmod, bit for bit, from grain rates to rates above the sample rate.
TEST (GrainPhasor, OnsetsAreThoseOfTheLoopThatWrapsWithFmod)
{
    const struct { int sampleRate; double hz; } cases[] = { { 44100, 3.0 }, { 48000, 700.0 }, { 44100, 1024.0 }, { 500, 1024.0 }, { 300, 1000.0 } };
    for (const auto& c : cases)
    {
        PhasorRig rig (c.sampleRate, c.hz);
        std::vector<Onset> expected;
        double phase = 0.999, ppq = 0.0, sampleTime = 0.0;
        int grainIndex = -1;
        const double rateHz = rig.rate.getStaticValueScaled();
        const double period = c.sampleRate / rateHz;
        const double increment = 1.0 / period;

        for (const int chunk : { 256, 17, 1, 256, 100, 256 })
        {
            rig.phasor.run (chunk);
            ppq = rig.timeInfo.ppqPosition;
            for (int i = 0; i < chunk; ++i)
            {
                phase += increment;
                if (phase >= 1.0)
                {
                    phase = std::fmod (phase, 1.0);
                    ++grainIndex;
                    expected.push_back ({ i - phase / increment, period, ppq, sampleTime, grainIndex });
                }
                ppq += rig.timeInfo.bpm / 60.0 / c.sampleRate;
                sampleTime += 1.0;
            }
            rig.timeInfo.ppqPosition += 0.37;
        }

        ASSERT_EQ (rig.onsets.size(), expected.size()) << c.hz << " Hz at " << c.sampleRate;
        for (size_t k = 0; k < expected.size(); ++k)
        {
            EXPECT_EQ (rig.onsets[k].offset, expected[k].offset) << k;
            EXPECT_EQ (rig.onsets[k].ppq, expected[k].ppq) << k;
            EXPECT_EQ (rig.onsets[k].sampleTime, expected[k].sampleTime) << k;
            EXPECT_EQ (rig.onsets[k].grainIndex, expected[k].grainIndex) << k;
        }
        EXPECT_EQ (rig.phasor.phase, phase);
    }
}

TEST (GrainPhasor, AnEmptyChunkAdvancesNothingButTakesThePosition)
{
    PhasorRig rig (44100, 100.0);
    rig.timeInfo.ppqPosition = 7.5;
    rig.phasor.run (0);
    EXPECT_TRUE (rig.onsets.empty());
    EXPECT_EQ (rig.phasor.sampleTime, 0.0);
    EXPECT_EQ (rig.phasor.ppqPosition, 7.5);
    EXPECT_EQ (rig.phasor.voiceIndex, 2);
}
