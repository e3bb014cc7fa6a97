/*
 * Renders sines and noise through both halves of the band split and compares them with each other,
 * with plain filters or with the untouched input. A SplitPair builds an inside and an outside
 * block on the same two cut-offs. The flatness tests measure the sum of both blocks through
 * sumGainRangeDb, while the other split tests render the blocks directly. Filters carry state from
 * chunk to chunk, so sines measured one after another each get a new pair or section.
 */
#include <gtest/gtest.h>

#include "engine/Bandsplit.h"
#include "tests/engine/BlockResponse.h"

#include <cmath>

namespace
{
// The cut-off mapping of "Bandsplit Low Cutoff" and "Bandsplit High Cutoff": 20 x 1000^x Hz.
float cutoffHz (float x) { return 20.0f * std::pow (1000.0f, x); }
// Inverse of cutoffHz: 200 Hz gives log(10) / log(1000) = 1/3, and 20 x 1000^(1/3) is 200 again.
// The result is rounded to float, so a mapped cut-off can differ slightly from the one asked for;
// tests that need the exact value read it back from the parameter.
float normalisedFor (double hz) { return (float) (std::log (hz / 20.0) / std::log (1000.0)); }

struct SplitPair
{
    // The time info and the parameters stay above the blocks because members are initialised in
    // declaration order and both blocks are constructed from them.
    TimeInfo timeInfo;
    MPF low, high;
    Bandsplit inside, outside;

    SplitPair (int sampleRate, double lowHz, double highHz)
        : low ("Bandsplit Low Cutoff", 36, normalisedFor (lowHz), cutoffHz),
          high ("Bandsplit High Cutoff", 37, normalisedFor (highHz), cutoffHz),
          inside (timeInfo, low, high, BandsplitTarget::Inside),
          outside (timeInfo, low, high, BandsplitTarget::Outside)
    {
        timeInfo.sampleRate = sampleRate;
    }
};

juce::AudioBuffer<float> sumOfBands (SplitPair& split, const juce::AudioBuffer<float>& input)
{
    // The render call works in place, but renderInChunks hands it copies, so the second block
    // still gets the original input.
    auto in = blockresponse::renderInChunks ([&] (auto& b) { split.inside.render (b); }, input);
    const auto out = blockresponse::renderInChunks ([&] (auto& b) { split.outside.render (b); }, input);
    for (int ch = 0; ch < in.getNumChannels(); ++ch)
        in.addFrom (ch, 0, out, ch, 0, in.getNumSamples());
    return in;
}

struct SumCase
{
    int sampleRate;
    double lowHz, highHz;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of SumCase;
// without it failures print the parameter as raw bytes.
void PrintTo (const SumCase& c, std::ostream* os) { *os << c.lowHz << " to " << c.highHz << " Hz at " << c.sampleRate; }

// The gain of the summed bands over the audible range, as (lowest, highest) in dB.
std::pair<double, double> sumGainRangeDb (const SumCase& c)
{
    double lowest = 1.0e9, highest = -1.0e9;
    // Stops at 0.45 of the rate, 21600 Hz at 48 kHz, to stay below the half rate of 24000 Hz.
    for (double f : blockresponse::logFrequencies (30.0, 0.45 * c.sampleRate, 36))
    {
        SplitPair split (c.sampleRate, c.lowHz, c.highHz);
        const auto sum = sumOfBands (split, blockresponse::settlingSine (f, c.sampleRate));
        const double gain = blockresponse::steadyGainDb (sum, f, c.sampleRate);
        lowest = std::min (lowest, gain);
        highest = std::max (highest, gain);
    }
    return { lowest, highest };
}

class BandsplitFarApart : public ::testing::TestWithParam<SumCase> {};

// Cut-offs a decade apart: each crossover is nearly a Linkwitz-Riley pair, so the sum stays
// within about a tenth of a decibel (the other band's phase costs a little near each cut-off).
TEST_P (BandsplitFarApart, InsidePlusOutsideIsNearlyFlat)
{
    const auto [lowest, highest] = sumGainRangeDb (GetParam());
    EXPECT_GT (lowest, -0.15);
    EXPECT_LT (highest, 0.15);
}

INSTANTIATE_TEST_SUITE_P (Cases, BandsplitFarApart, ::testing::Values (
    SumCase { 48000, 200.0, 2000.0 },
    SumCase { 44100, 100.0, 1000.0 },
    SumCase { 96000, 1000.0, 10000.0 }),
    [] (const auto& p) { return "At" + std::to_string (p.param.sampleRate) + "From" + std::to_string ((int) p.param.lowHz)
                                + "To" + std::to_string ((int) p.param.highHz); });

class BandsplitClose : public ::testing::TestWithParam<SumCase> {};

// Close cut-offs: the band's phase no longer matches the outside part's and the sum dips by a
// few decibels around them, the sound the profiles and presets are voiced with.
TEST_P (BandsplitClose, InsidePlusOutsideDipsByAFewDecibels)
{
    const auto [lowest, highest] = sumGainRangeDb (GetParam());
    EXPECT_LT (lowest, -2.0);
    EXPECT_GT (lowest, -12.0);
    EXPECT_LT (highest, 0.1);
}

INSTANTIATE_TEST_SUITE_P (Cases, BandsplitClose, ::testing::Values (
    SumCase { 48000, 1000.0, 1000.0 }, // pushed to 1000 and 1020 Hz
    SumCase { 48000, 500.0, 520.0 }),
    [] (const auto& p) { return "At" + std::to_string (p.param.sampleRate) + "From" + std::to_string ((int) p.param.lowHz)
                                + "To" + std::to_string ((int) p.param.highHz); });

TEST (Bandsplit, InsideKeepsTheBandAndOutsideTheRest)
{
    const double rate = 48000.0;
    struct Probe { double hz; bool inBand; };

    // 632 Hz is the geometric middle of 200 and 2000 Hz, where the outside low-pass and high-pass
    // are each about 40 dB down and their sum cannot exceed about -34 dB. 50 Hz lies two octaves
    // below the band and 16000 Hz three above it.
    for (auto probe : { Probe { 50.0, false }, Probe { 632.0, true }, Probe { 16000.0, false } })
    {
        SplitPair split (48000, 200.0, 2000.0);
        const auto input = blockresponse::settlingSine (probe.hz, rate);
        const auto in = blockresponse::renderInChunks ([&] (auto& b) { split.inside.render (b); }, input);
        const auto out = blockresponse::renderInChunks ([&] (auto& b) { split.outside.render (b); }, input);
        const double insideDb = blockresponse::steadyGainDb (in, probe.hz, rate);
        const double outsideDb = blockresponse::steadyGainDb (out, probe.hz, rate);

        EXPECT_GT (probe.inBand ? insideDb : outsideDb, -1.0) << probe.hz;
        EXPECT_LT (probe.inBand ? outsideDb : insideDb, -20.0) << probe.hz;
    }
}

TEST (Bandsplit, CutoffsInTheWrongOrderAreSwapped)
{
    juce::AudioBuffer<float> noise (2, 4096);
    testsignals::fillNoise (noise, 3);

    SplitPair ordered (48000, 1000.0, 5000.0);
    SplitPair swapped (48000, 5000.0, 1000.0);

    for (auto target : { BandsplitTarget::Inside, BandsplitTarget::Outside })
    {
        auto& a = target == BandsplitTarget::Inside ? ordered.inside : ordered.outside;
        auto& b = target == BandsplitTarget::Inside ? swapped.inside : swapped.outside;
        const auto outA = blockresponse::renderInChunks ([&] (auto& x) { a.render (x); }, noise);
        const auto outB = blockresponse::renderInChunks ([&] (auto& x) { b.render (x); }, noise);

        // Exact equality needs both orders to reach the filters as the same two numbers; ASSERT
        // stops at the first differing sample instead of reporting thousands.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                ASSERT_EQ (outA.getSample (ch, i), outB.getSample (ch, i)) << (int) target;
    }
}

TEST (Bandsplit, EqualCutoffsArePushedTwentyHertzApart)
{
    juce::AudioBuffer<float> noise (2, 2048);
    testsignals::fillNoise (noise, 5);

    SplitPair equal (48000, 1000.0, 1000.0);
    const double f = equal.low.getStaticValueScaled();

    TimeInfo info;
    info.sampleRate = 48000;
    MPF low ("Bandsplit Low Cutoff", 36, 0.5f, [f] (float) { return (float) f; });
    MPF high ("Bandsplit High Cutoff", 37, 0.5f, [f] (float) { return (float) (f + 20.0); });
    Bandsplit apart (info, low, high, BandsplitTarget::Inside);

    const auto outEqual = blockresponse::renderInChunks ([&] (auto& x) { equal.inside.render (x); }, noise);
    const auto outApart = blockresponse::renderInChunks ([&] (auto& x) { apart.render (x); }, noise);
    // A tolerance rather than equality, as f + 20 is rounded to float here and need not be inside
    // the split.
    for (int i = 0; i < noise.getNumSamples(); ++i)
        ASSERT_NEAR (outEqual.getSample (0, i), outApart.getSample (0, i), 1e-5f);
}

TEST (Bandsplit, WithoutASampleRateTheSignalPassesUnchanged)
{
    SplitPair split (0, 200.0, 2000.0);
    juce::AudioBuffer<float> noise (2, 256), copy (2, 256);
    testsignals::fillNoise (noise, 9);
    copy.makeCopyOf (noise);

    // Both blocks render the same buffer in turn. The check after the first one ends the test on a
    // change, so the second also starts from the original noise.
    for (auto* block : { &split.inside, &split.outside })
    {
        block->render (noise);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (noise.getSample (1, i), copy.getSample (1, i));
    }
}

struct SlopeCase
{
    BiquadType type;
    // All in Hz. The last two lie an octave from each other, not from the cut-off, and the second
    // is the farther one, so the first gain minus the second is positive for both filter types.
    double cutoff, oneOctave, twoOctaves;
};

void PrintTo (const SlopeCase& c, std::ostream* os) { *os << (c.type == BiquadType::LowPass ? "low-pass" : "high-pass"); }

class LinkwitzRileySection : public ::testing::TestWithParam<SlopeCase> {};

TEST_P (LinkwitzRileySection, IsSixDecibelsDownAtTheCutoffAndFallsTwentyFourPerOctave)
{
    const auto& c = GetParam();
    // At this rate 8000 Hz is a sixth of the half rate, low enough that the squeezing of a digital
    // response towards the half rate keeps the slope within the 1 dB tolerance.
    const double rate = 96000.0;

    auto gainAt = [&] (double f)
    {
        Bandsplit::LR4 section;
        section.configure (c.type, rate, c.cutoff);
        const auto out = blockresponse::renderInChunks ([&] (auto& b) { section.process (b); }, blockresponse::settlingSine (f, rate));
        return blockresponse::steadyGainDb (out, f, rate);
    };

    // Two Butterworth sections in a row, each 3.01 dB down at the cut-off, halve the amplitude: 20
    // log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (gainAt (c.cutoff), -6.02, 0.05);
    // The ideal low-pass gain is 1 / (1 + r^4) at r times the cut-off: -48.20 dB at r = 4 and
    // -72.25 dB at r = 8, a fall of 24.05 dB.
    EXPECT_NEAR (gainAt (c.oneOctave) - gainAt (c.twoOctaves), 24.0, 1.0);
}

// Well past the cut-off: two and three octaves away on either side.
INSTANTIATE_TEST_SUITE_P (Cases, LinkwitzRileySection, ::testing::Values (
    SlopeCase { BiquadType::LowPass, 1000.0, 4000.0, 8000.0 },
    SlopeCase { BiquadType::HighPass, 1000.0, 250.0, 125.0 }),
    [] (const auto& p) { return p.param.type == BiquadType::LowPass ? std::string ("LowPass") : std::string ("HighPass"); });
}

TEST (Bandsplit, OutsideIsExactlyTheLowPassAtLowPlusTheHighPassAtHigh)
{
    // The two outer bands as separate filters on separate copies, summed in float: the split
    // must give the same bits however it arranges its buffers.
    const struct { double lowHz, highHz; } cases[] = { { 20.0, 20000.0 }, { 200.0, 2000.0 }, { 900.0, 1000.0 } };
    for (const auto& c : cases)
    {
        SplitPair split (48000, c.lowHz, c.highHz);
        juce::AudioBuffer<float> input (2, 2000);
        // The phase step grows by 0.002 radians per sample, so the sweep reaches the half rate
        // near sample 1571 and then folds back. Adding ch shifts the second channel by a radian,
        // so mixed-up channels would show.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                input.setSample (ch, i, (float) std::sin (0.001 * i * i + ch) * 0.5f);

        const auto out = blockresponse::renderInChunks ([&] (auto& b) { split.outside.render (b); }, input);

        LR4 lowPass, highPass;
        // The references take the cut-offs from the split's own parameters; computing them from
        // lowHz and highHz could differ in the last bit and break the exact comparison.
        lowPass.configure (BiquadType::LowPass, 48000.0, split.low.getStaticValueScaled());
        highPass.configure (BiquadType::HighPass, 48000.0, split.high.getStaticValueScaled());
        auto lower = blockresponse::renderInChunks ([&] (auto& b) { lowPass.process (b); }, input);
        const auto upper = blockresponse::renderInChunks ([&] (auto& b) { highPass.process (b); }, input);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (out.getSample (ch, i), lower.getSample (ch, i) + upper.getSample (ch, i))
                    << c.lowHz << " " << c.highHz << " channel " << ch << " sample " << i;
    }
}
