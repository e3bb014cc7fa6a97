#include <gtest/gtest.h>

#include "engine/SignalWR_XY.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Checks the binned points of a stream in which every sample equals its own phase. A point's
// level is the fourth root of the mean square of the samples that share the previous point's
// bin, so level squared must lie inside that bin whenever each sample met its own phase. A
// sample paired with another bin's phase moves the level out of it. Carries the last bin across
// reads, as the reader does.
struct PairingChecker
{
    void check (const std::vector<std::pair<double, double>>& points)
    {
        for (const auto& [x, level] : points)
        {
            if (previousBin >= 0 && level > 0.0)
            {
                const double squared = level * level;
                if (squared < previousBin / 600.0 - 1e-6 || squared >= (previousBin + 1) / 600.0 + 1e-6)
                    ++mismatches;
            }
            previousBin = juce::jlimit (0, 599, (int) std::floor (x * 600.0));
            ++checked;
        }
    }

    int previousBin = -1;
    long checked = 0;
    long mismatches = 0;
};

// Blocks of three samples share one bin; successive bins lie far apart, so a pairing off by
// even one sample mixes two distant bins.
float phaseOfSample (long i)
{
    const long block = i / 3;
    const long bin = (block * 211) % 600;
    return (float) ((bin + 0.2 + 0.3 * (double) (i % 3)) / 600.0);
}
}

TEST (SignalWR_XY, FullFifoDropsTheSameValuesOnBothSides)
{
    SignalWR_XY signal;
    std::vector<float> phases (256), samples (256);
    long next = 0;

    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
            phases[(size_t) i] = samples[(size_t) i] = phaseOfSample (next++);
        signal.write (phases.data(), samples.data(), 256);
    }

    EXPECT_EQ (signal.pendingPhaseCount.load(), 9999);
    EXPECT_EQ (signal.pendingAudioCount.load(), 9999);
    EXPECT_EQ (signal.write (phases.data(), samples.data(), 256), 0);

    PairingChecker checker;
    checker.check (signal.read (100000));   // asks for more than there is
    EXPECT_GT (checker.checked, 3000);
    EXPECT_EQ (checker.mismatches, 0);
    EXPECT_EQ (signal.pendingPhaseCount.load(), 0);
    EXPECT_EQ (signal.pendingAudioCount.load(), 0);

    // Nothing pending: a read takes nothing and the counters stay at zero.
    signal.read (50);
    signal.read (-7);
    EXPECT_EQ (signal.getPendingPairs(), 0);
    EXPECT_EQ (signal.pendingPhaseCount.load(), 0);
}

TEST (SignalWR_XY, ConcurrentWriterAndReaderKeepEveryPhaseWithItsSample)
{
    SignalWR_XY signal;
    std::atomic<bool> done { false };
    long written = 0;

    std::thread writer ([&]
    {
        std::vector<float> phases (256), samples (256);
        long next = 0;
        // Odd block sizes make the FIFOs wrap at every possible offset. The writer goes on
        // until enough has passed, however slowly a loaded machine runs the reader.
        for (int round = 0; written < 200000; ++round)
        {
            const int n = 1 + (round * 37) % 256;
            for (int i = 0; i < n; ++i)
                phases[(size_t) i] = samples[(size_t) i] = phaseOfSample (next++);
            const int stored = signal.write (phases.data(), samples.data(), n);
            written += stored;
            if (stored < n || round % 64 == 0)
                std::this_thread::yield();
        }
        done = true;
    });

    PairingChecker checker;
    long read = 0;
    int reads = 0;
    while (! done.load() || signal.getPendingPairs() > 0)
    {
        // The display asks for the smaller counter, at a random-ish size of its own.
        const int pending = signal.getPendingPairs();
        const int ask = (reads++ % 3 == 0) ? pending : pending / 2 + 1;
        const int before = signal.getPendingPairs();
        checker.check (signal.read (ask));
        read += before - signal.getPendingPairs();
        EXPECT_GE (signal.pendingPhaseCount.load(), 0);
        EXPECT_LE (signal.pendingAudioCount.load(), 9999);
    }
    writer.join();

    EXPECT_GE (written, 200000);
    EXPECT_GT (checker.checked, 1000);
    EXPECT_EQ (checker.mismatches, 0);
    EXPECT_EQ (signal.pendingPhaseCount.load(), signal.pendingAudioCount.load());
}

TEST (SignalWR_XY, FrozenSignalStoresNothingAndShowsOnePointAtTheOrigin)
{
    SignalWR_XY signal;
    const float values[4] = { 0.1f, 0.2f, 0.3f, 0.4f };
    signal.write (values, values, 4);

    signal.frozen = true;
    EXPECT_EQ (signal.write (values, values, 4), 0);
    const auto& frozenPoints = signal.read (4);
    ASSERT_EQ (frozenPoints.size(), 1u);
    EXPECT_EQ (frozenPoints[0], std::make_pair (0.0, 0.0));
    EXPECT_EQ (signal.pendingPhaseCount.load(), 4);
    EXPECT_EQ (signal.pendingAudioCount.load(), 4);

    signal.frozen = false;
    EXPECT_EQ (signal.write (values, values, 4), 4);
    EXPECT_EQ (signal.getPendingPairs(), 8);
}

TEST (SignalWR_XY, OneCycleOfPhasesBinsIntoSixHundredPoints)
{
    SignalWR_XY signal;
    constexpr int perBin = 10;
    std::vector<float> phases (600 * perBin), samples (600 * perBin);
    for (size_t i = 0; i < phases.size(); ++i)
    {
        phases[i] = (float) (((double) (i / perBin) + 0.5) / 600.0);
        samples[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    }

    // 6000 pairs fit at once; one more bin change closes the last bin.
    signal.write (phases.data(), samples.data(), (int) phases.size());
    const float wrap = 0.0f;
    signal.write (&wrap, &wrap, 1);

    const auto points = signal.read (signal.getPendingPairs());
    ASSERT_EQ (points.size(), 601u);
    EXPECT_EQ (points[0].second, 0.0);   // nothing was gathered before the first bin
    for (size_t p = 1; p < 600; ++p)
    {
        EXPECT_NEAR (points[p].first, ((double) p + 0.5) / 600.0, 1e-6);
        EXPECT_NEAR (points[p].second, std::sqrt (0.5), 1e-6);   // fourth root of 0.25
    }
    EXPECT_EQ (points[600].first, 0.0);
}

TEST (SignalWR_XY, OutOfRangePhasesAndSamplesLandInEdgeBins)
{
    // A point is made when the bin changes: it sits at the phase that changed it and carries
    // the level of the samples gathered in the bin before. Its first sample starts the bin.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        std::vector<float> phases, samples;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        // Below 0 shares the first bin with 0; 1 and beyond share the last with 0.9999.
        { "phases past the ends",
          { -0.5f, -0.1f, 0.0f, 1.0f, 1.5f, 0.9999f, 0.5f },
          { 9.0f, 0.4f, 0.4f, 9.0f, 0.9f, 0.9f, 0.0f },
          { { -0.5, 0.0 }, { 1.0, std::sqrt (0.4) }, { 0.5, std::sqrt (0.9) } } },
        // A phase that is no number is the pattern's start; a sample that is none is silence
        // that still counts in the mean.
        { "values that are no numbers",
          { 0.5f, nan, inf, -inf, 0.0f, 0.7f },
          { 0.0f, 0.5f, nan, inf, 0.5f, 0.0f },
          { { 0.5, 0.0 }, { 0.0, 0.0 }, { 0.7, std::pow (0.25 / 3.0, 0.25) } } },
    };

    for (const auto& c : cases)
    {
        SignalWR_XY signal;
        const int n = (int) c.phases.size();
        ASSERT_EQ (signal.write (c.phases.data(), c.samples.data(), n), n) << c.name;
        const auto points = signal.read (n);

        ASSERT_EQ (points.size(), c.points.size()) << c.name;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR (points[i].first, c.points[i].first, 1e-6) << c.name << " point " << i;
            EXPECT_NEAR (points[i].second, c.points[i].second, 1e-6) << c.name << " point " << i;
        }
    }
}

TEST (SignalWR_XYLastPhase, FollowsTheNewestWrittenPhaseEvenWhenTheFifosAreFull)
{
    SignalWR_XY signal;
    std::vector<float> phases (SignalWR_XY::fifoCapacity + 500), audio (phases.size(), 0.25f);
    for (size_t i = 0; i < phases.size(); ++i)
        phases[i] = (float) (i % 1000) / 1000.0f;

    signal.write (phases.data(), audio.data(), (int) phases.size());
    EXPECT_FLOAT_EQ (signal.lastPhase.load(), phases.back());

    const float next[] = { 0.125f, 0.5f }, samples[] = { 0.0f, 0.0f };
    EXPECT_EQ (signal.write (next, samples, 2), 0);
    EXPECT_FLOAT_EQ (signal.lastPhase.load(), 0.5f);

    const float notANumber[] = { std::nanf ("") };
    signal.write (notANumber, samples, 1);
    EXPECT_FLOAT_EQ (signal.lastPhase.load(), 0.5f);
}
