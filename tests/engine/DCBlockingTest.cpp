/*
 * Runs constant and sine input through two filters that remove direct current and compares the
 * output with values worked out by hand: a power-law decay, a settled tail and the gain at two
 * frequencies. The input goes in as a run of blocks or as one block, and the filters carry their
 * state from one render to the next. A case that needs a clean start therefore builds a new filter
 * or calls reset first.
 */
#include <gtest/gtest.h>

#include "engine/DCOffsetRemoval.h"
#include "engine/SafetyHighpass.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>

namespace
{
juce::AudioBuffer<float> constant (float value, int samples)
{
    juce::AudioBuffer<float> b (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, samples);
    return b;
}

TEST (DCOffsetRemoval, AConstantInputDecaysByTheFactorPointNineNineNinePerSample)
{
    DCOffsetRemoval dc;
    const auto out = blockresponse::renderInChunks ([&] (auto& b) { dc.render (b); }, constant (1.0f, 10000));

    // Sample 0 must pass at full height, since 0.999^0 is 1; sample 1000 is near 0.368 and sample
    // 9999 near 0.000045. The tolerance shrinks with the expected value, and the added 1e-6 keeps
    // it from becoming tighter than float rounding allows.
    for (int k : { 0, 1, 100, 1000, 9999 })
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (out.getSample (ch, k), std::pow (0.999, k), 1e-4 * std::pow (0.999, k) + 1e-6) << k;
}

TEST (DCOffsetRemoval, ResetForgetsThePreviousInput)
{
    DCOffsetRemoval dc;
    auto first = constant (1.0f, 256);
    dc.render (first);
    dc.reset();

    auto again = constant (1.0f, 1);
    dc.render (again);
    // Had the state survived, this sample would continue the old decay at about 0.999^256 = 0.774.
    EXPECT_EQ (again.getSample (0, 0), 1.0f);
}

TEST (SafetyHighpass, RemovesDirectCurrentAndKeepsTheAudioBand)
{
    for (int rate : { 44100, 48000, 96000 })
    {
        TimeInfo timeInfo;
        timeInfo.sampleRate = rate;
        SafetyHighpass hp (timeInfo);

        // A step of 1 settles to nothing within half a second.
        const auto out = blockresponse::renderInChunks ([&] (auto& b) { hp.render (b); }, constant (1.0f, rate));
        float tail = 0.0f;
        for (int i = rate / 2; i < rate; ++i)
            tail = std::max (tail, std::abs (out.getSample (0, i)));
        EXPECT_LT (tail, 1e-3f) << rate;

        // -6 dB at 25 Hz, and nothing lost at 200 Hz.
        for (auto [hz, expectedDb, tolerance] : { std::tuple { 25.0, -6.02, 0.05 }, std::tuple { 200.0, 0.0, 0.01 } })
        {
            // A new filter for each frequency, so that the tail of one sine cannot leak into the
            // next measurement.
            SafetyHighpass fresh (timeInfo);
            const auto sine = blockresponse::renderInChunks ([&] (auto& b) { fresh.render (b); },
                                                             blockresponse::settlingSine (hz, rate, 1.0));
            EXPECT_NEAR (blockresponse::steadyGainDb (sine, hz, rate), expectedDb, tolerance) << rate << " Hz rate, " << hz << " Hz";
        }
    }
}

TEST (SafetyHighpass, PassesUnchangedUntilASampleRateIsKnown)
{
    TimeInfo timeInfo;
    timeInfo.sampleRate = 0;
    SafetyHighpass hp (timeInfo);
    auto b = constant (0.25f, 256);
    hp.render (b);
    EXPECT_EQ (b.getSample (1, 255), 0.25f);
}
}
