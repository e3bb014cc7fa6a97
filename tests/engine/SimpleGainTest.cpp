#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "engine/SimpleGain.h"

#include <cmath>
#include <vector>

namespace
{
struct OutputGain : ::testing::Test
{
    // Renders a constant 1 through the gain in blocks of the given size; returns each sample's
    // gain in decibels.
    std::vector<double> gainsDb (SimpleGain& gain, int total, int blockSize)
    {
        std::vector<double> db;
        for (int done = 0; done < total; done += blockSize)
        {
            const int n = std::min (blockSize, total - done);
            juce::AudioBuffer<float> block (2, n);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), 1.0f, n);
            gain.render (block);
            for (int i = 0; i < n; ++i)
            {
                EXPECT_EQ (block.getSample (0, i), block.getSample (1, i));
                db.push_back (20.0 * std::log10 ((double) block.getSample (0, i)));
            }
        }
        return db;
    }

    // A gain that has been playing at the default, 0 dB: a step from here glides. (A value set
    // before the first block is in force from its first sample.)
    SimpleGain& playing (SimpleGain& gain)
    {
        gainsDb (gain, 256, 256);
        return gain;
    }

    // The "Out Gain" knob's normalised position for a gain in dB (-60 .. +10).
    static float knobFor (double db) { return (float) ((db + 60.0) / 70.0); }

    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
};
} // namespace

TEST_F (OutputGain, ZeroDecibelsPassesTheSignalUnchanged)
{
    SimpleGain gain (*parameters.outGainDb, timeInfo);
    ASSERT_NEAR (parameters.outGainDb->getStaticValueScaled(), 0.0f, 1e-5f);   // the default

    for (const double db : gainsDb (gain, 1000, 256))
        EXPECT_NEAR (db, 0.0, 1e-4);
}

TEST_F (OutputGain, AStepGlidesWithoutAJumpAndIsHalfWayAfterAbout69Samples)
{
    SimpleGain gain (*parameters.outGainDb, timeInfo);
    playing (gain);
    parameters.outGainDb->setValueNotifyingHost (knobFor (-20.0));

    const auto db = gainsDb (gain, 3000, 256);
    EXPECT_GT (db[0], -0.25);   // no click at the step
    for (size_t i = 1; i < db.size(); ++i)
        ASSERT_LE (db[i], db[i - 1] + 1e-9) << i;

    // Half the way, in decibels, after 69 samples: -10 dB.
    EXPECT_GT (db[67], -10.0);
    EXPECT_NEAR (db[68], -10.0, 0.05);
    EXPECT_LT (db[69], -10.0);
    EXPECT_NEAR (db.back(), -20.0, 0.01);
}

TEST_F (OutputGain, TheGlideIsTheSameHoweverTheBlocksAreCut)
{
    const int blockSizes[] = { 1, 7, 100, 256 };

    SimpleGain reference (*parameters.outGainDb, timeInfo);
    std::vector<SimpleGain> gains (std::size (blockSizes), SimpleGain (*parameters.outGainDb, timeInfo));
    playing (reference);
    for (auto& gain : gains)
        playing (gain);

    parameters.outGainDb->setValueNotifyingHost (knobFor (-20.0));
    const auto expected = gainsDb (reference, 600, 600);
    for (size_t k = 0; k < gains.size(); ++k)
        EXPECT_EQ (gainsDb (gains[k], 600, blockSizes[k]), expected) << blockSizes[k];
}
