/*
 * Reads modulation sources one state at a time and compares each value with the curve, table or
 * formula behind it. A test sets normalised parameters, builds a ModulatorsState from a voice, a
 * sample time, a host position and a grain index, and passes it to solve with a flag for bipolar
 * output. For many sources that flag shifts the result down by half, but some treat it
 * differently. The cached random source and the sequencer remember earlier reads per voice, so in
 * their tests the order of calls and the moments chosen matter.
 */
#include <gtest/gtest.h>

#include "core/Parameters.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>
#include <set>

namespace
{
// The sources as the plug-in builds them, read the way the engine reads them.
struct ModulationSources : ::testing::Test
{
    // Sample times turn into seconds through this rate, so the LFO test depends on it.
    ModulationSources() { timeInfo.sampleRate = 44100; }

    static void set (MPF* parameter, float normalised) { parameter->setValueNotifyingHost (normalised); }

    // Only the sequencer tests pass a grain index; elsewhere it stays at -1.
    ModulatorsState stateFor (int voice, double sampleTime = 0.0, double ppq = 0.0, std::int64_t grain = -1)
    {
        ModulatorsState state;
        state.voiceIndex = voice;
        state.sampleTime = sampleTime;
        state.ppqPosition = ppq;
        state.grainIndex = grain;
        return state;
    }

    // Declared before parameters, which is constructed from it.
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
};
} // namespace

TEST_F (ModulationSources, LfoQuarterPeriodAtOneHertzPeaks)
{
    set (parameters.lfo1Rate, 0.5f); // 1 Hz
    set (parameters.lfo1Phase, 0.0f);
    set (parameters.lfo1Amount, 1.0f);

    // 11025 samples at 44100 are a quarter of a second, so a 1 Hz sine stands at its peak.
    auto state = stateFor (0, 11025.0);
    EXPECT_NEAR (parameters.lfo1.solve (state, false), 1.0f, 1e-5f);

    // The bipolar flag changes nothing; voice 1 keeps its own phase, still at 0.
    state = stateFor (1, 0.0);
    EXPECT_NEAR (parameters.lfo1.solve (state, true), 0.0f, 1e-5f);
}

// A voice reads the curve at voice / (voices - 1). A single voice has nothing to spread over, and
// its output is 0 even when bipolar, not -0.5.
TEST_F (ModulationSources, UnisonSpreadsVoicesOverItsCurve)
{
    set (parameters.numVoices, 0.0f); // one voice
    for (int voice = 0; voice < 8; ++voice)
        for (bool bipolar : { false, true })
        {
            auto state = stateFor (voice);
            EXPECT_EQ (parameters.unison1.solve (state, bipolar), 0.0f) << voice;
        }

    // The normalised value is (voices - 1) / 7, so 2/7 means three voices.
    set (parameters.numVoices, 2.0f / 7.0f); // three voices read the line at 0, 0.5 and 1
    const float expected[] = { 0.0f, 0.5f, 1.0f };
    for (int voice = 0; voice < 3; ++voice)
    {
        auto state = stateFor (voice);
        EXPECT_NEAR (parameters.unison1.solve (state, false), expected[voice], 1e-6f) << voice;
        EXPECT_NEAR (parameters.unison1.solve (state, true), expected[voice] - 0.5f, 1e-6f) << voice;
    }
}

TEST_F (ModulationSources, UnisonListGivesEachVoiceItsValue)
{
    auto voice3 = stateFor (3);
    // Here the flag is no shift by half: the same entry reads -1 as bipolar and 1 as unipolar.
    EXPECT_EQ (parameters.unisonList1.solve (voice3, true), -1.0f);
    EXPECT_EQ (parameters.unisonList1.solve (voice3, false), 1.0f);

    // Voices 5 to 7 read 0, and so must 12 and -3, which lie outside the eight voices, instead of
    // reaching past the list.
    for (int voice : { 5, 6, 7, 12, -3 })
    {
        auto state = stateFor (voice);
        EXPECT_EQ (parameters.unisonList1.solve (state, true), 0.0f) << voice;
    }
}

// At bias 1 every read gives the full amount, here 0.7; at bias 0 practically none does.
TEST_F (ModulationSources, RandomBiasFollowsItsBias)
{
    set (parameters.randomBias1Amount, 0.7f);
    set (parameters.randomBias1Bias, 1.0f);
    for (int i = 0; i < 200; ++i)
    {
        auto state = stateFor (i % 8, (double) i);
        EXPECT_NEAR (parameters.randomBias1.solve (state, false), 0.7f, 1e-6f);
    }

    set (parameters.randomBias1Bias, 0.0f);
    int hits = 0;
    // Starts at 200 so that no voice and moment from the first loop comes up again.
    for (int i = 200; i < 400; ++i)
    {
        auto state = stateFor (i % 8, (double) i);
        hits += parameters.randomBias1.solve (state, false) != 0.0f ? 1 : 0;
    }
    // One hit is allowed, since a random draw may land right on the edge.
    EXPECT_LE (hits, 1);
}

// random3 keeps its draw for a voice until the moment changes, while random1 draws anew on each
// read.
TEST_F (ModulationSources, OnlyTheCachedRandomSourceRepeatsForTheSameVoiceAndMoment)
{
    auto state = stateFor (2, 500.0);
    const float first = parameters.random3.solve (state, false);
    EXPECT_EQ (parameters.random3.solve (state, false), first);

    auto later = stateFor (2, 501.0);
    EXPECT_NE (parameters.random3.solve (later, false), first);

    std::set<float> draws;
    for (int i = 0; i < 10; ++i)
        draws.insert (parameters.random1.solve (state, false));
    // At least nine of the ten reads must differ, which leaves room for one chance repeat.
    EXPECT_GT (draws.size(), 8u);

    for (float v : draws)
    {
        EXPECT_GE (v, 0.0f);
        EXPECT_LE (v, 1.0f);
    }
}

// The cache must hold the draw and not the scaled output, or a read of the other polarity would
// return the wrong scaling. A draw of 0.8 gives 0.8, 0.3, 0.8 when read unipolar first, and 0.3,
// 0.8, 0.3 when read bipolar first.
TEST_F (ModulationSources, TheCachedRandomSourceGivesEachPolarityItsOwnScalingOfOneDraw)
{
    set (parameters.rand3Amount, 1.0f);

    // Each order of reads at one voice and moment: the first read draws, the others reuse it.
    struct Case { const char* what; std::vector<bool> bipolarReads; };
    const Case cases[] = {
        { "unipolar first", { false, true, false } },
        { "bipolar first", { true, false, true } },
    };
    double moment = 1000.0;
    for (const auto& c : cases)
    {
        auto state = stateFor (3, moment);
        // Moves on so that the second case gets a draw of its own.
        moment += 1.0;
        std::vector<float> values;
        for (bool bipolar : c.bipolarReads)
            values.push_back (parameters.random3.solve (state, bipolar));

        // Recovers the draw from the first read: at amount 1 a bipolar value is the draw minus
        // 0.5.
        const float draw = c.bipolarReads[0] ? values[0] + 0.5f : values[0];
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_FLOAT_EQ (values[i], c.bipolarReads[i] ? draw - 0.5f : draw) << c.what << ", read " << i;
    }
}

TEST_F (ModulationSources, SequencerStepsOncePerNewGrainOfAVoice)
{
    set (parameters.grainSequencerLength, 0.25f); // 4 steps
    set (parameters.grainSequencerAmount, 1.0f);

    // Step k of 4 reads the line at k / 4, and the fifth grain starts over at 0.
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 0.0f };
    for (int grain = 0; grain < 5; ++grain)
    {
        auto state = stateFor (0, 0.0, 0.0, grain);
        EXPECT_NEAR (parameters.sequencer1.solve (state, false), expected[grain], 1e-6f) << grain;
        // A second read with the same grain index must return the same step without moving on.
        EXPECT_NEAR (parameters.sequencer1.solve (state, false), expected[grain], 1e-6f) << "repeat " << grain;
    }

    // Another voice starts on step 0; the bipolar output spans -0.5a to 0.
    auto voice4 = stateFor (4, 0.0, 0.0, 0);
    EXPECT_NEAR (parameters.sequencer1.solve (voice4, true), -0.5f, 1e-6f);
}

TEST_F (ModulationSources, SequencerKeepsSteppingPastTwoToTheThirtyFirstGrains)
{
    set (parameters.grainSequencerLength, 0.25f); // 4 steps
    set (parameters.grainSequencerAmount, 1.0f);

    // Past 2^31 onsets (about 24 days at 1024 grains a second) the count must not wrap negative.
    constexpr std::int64_t start = 2147483645;
    // Steps count from the first onset the voice sees. Taking the index modulo 4 would begin on
    // step 1, since 2147483645 leaves 1.
    const float expected[] = { 0.0f, 0.25f, 0.5f, 0.75f, 0.0f, 0.25f };
    for (int i = 0; i < 6; ++i)
    {
        auto state = stateFor (0, 0.0, 0.0, start + i);
        EXPECT_NEAR (parameters.sequencer1.solve (state, false), expected[i], 1e-6f) << "onset " << start + i;
    }
}

// The output is semitones / 48, so 7 semitones give 0.1458 and 19 give 0.3958.
TEST_F (ModulationSources, ArpeggiatorPlaysItsScaleTable)
{
    struct Note
    {
        // The first three are normalised settings. A note index of 0.5 in a seven-note scale picks
        // 0.5 * 6 = 3, the fourth note, 5 semitones up: 5 / 48 = 0.1042.
        float scale, octaves, noteIndex, expected;
    };
    const Note notes[] = {
        { 1.0f, 1.0f, 0.0f, 0.0f }, // oct & 5ths over two octaves: 0, 7, 12, 19 semitones
        { 1.0f, 1.0f, 1.0f / 3.0f, 0.14583333f },
        { 1.0f, 1.0f, 2.0f / 3.0f, 0.25f },
        { 1.0f, 1.0f, 1.0f, 0.39583334f },
        { 0.0f, 0.0f, 0.5f, 0.10416667f }, // major, one octave, the fourth note
        { 0.0f, 0.0f, 1.0f, 11.0f / 48.0f },
    };

    for (const auto& n : notes)
    {
        set (parameters.arpeggiatorScaleType, n.scale);
        set (parameters.arpeggiatorOctaveRange, n.octaves);
        set (parameters.arpeggiatorNoteIndex, n.noteIndex);
        auto state = stateFor (0);
        EXPECT_NEAR (parameters.arpeggiator.solve (state, false), n.expected, 1e-6f) << n.scale << " " << n.noteIndex;
    }
}

TEST_F (ModulationSources, TimeWarpWrapsNegativePositionsIntoThePattern)
{
    // Default length 4 beats: position -1 is three quarters into the pattern.
    EXPECT_FLOAT_EQ (parameters.timeWarp.solvePhaseFromPpq (-1.0), 0.75f);
    // Position 9 is two whole patterns and one beat: 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ (parameters.timeWarp.solvePhaseFromPpq (9.0), 0.25f);

    parameters.timeWarp.formula.resetPoints();
    auto state = stateFor (0, 0.0, -1.0);
    // Position -1 is phase 0.75, and the reset curve reads 0.25 there, as a line falling from 1 to
    // 0 does.
    EXPECT_NEAR (parameters.timeWarp.solve (state, false), 0.25f, 1e-6f);
}

TEST_F (ModulationSources, TimeWarpPhaseAfterAnHourMovesSmoothly)
{
    // 130 BPM for an hour: 7800 beats. Narrowed to float the position moves in steps of
    // 1/2048 beat, and the phase would stand still and then jump.
    const double start = 7800.0;
    // About 0.00005 beat, a tenth of the float step, so a narrowed position would stand still for
    // some ten samples.
    const double step = 130.0 / 60.0 / 44100.0; // one sample
    for (int i = 0; i < 2000; ++i)
    {
        const double ppq = start + i * step;
        const double expected = std::fmod (ppq, 4.0) / 4.0;
        // The tolerance is far below the phase jump of a narrowed position, 1/2048 beat / 4 =
        // 0.00012.
        ASSERT_NEAR (parameters.timeWarp.solvePhaseFromPpq (ppq), expected, 1e-6) << i;
    }
}

// The pattern phase takes one library fmod and finishes the wrap by subtraction: it must give
// the bits both fmods give, for every pattern length, early and late, before the start and on
// the rounding that lands the sum on twice the length.
TEST_F (ModulationSources, TimeWarpPhaseHasTheBitsOfTheDoubleFmod)
{
    // Edge cases for length 4: -1e-17 + 4 rounds to 4 itself, and the largest double below 4, plus
    // 4, rounds to 8. Both signs of zero are in because the comparison is by bits.
    std::vector<double> positions { 0.0, -0.0, 1e-300, -1e-300, -1e-17, 0.1, 3.9999999999999996, 4.0, -4.0,
                                    std::nextafter (4.0, 0.0), std::nextafter (-4.0, 0.0), 7800.123, -7800.5, 1e12 + 0.3 };
    uint32_t seed = 12345;
    for (int i = 0; i < 4000; ++i)
    {
        // Unsigned arithmetic wraps at 2^32, so the sequence is the same on every run and a
        // failure can be repeated.
        seed = seed * 1664525u + 1013904223u;
        const double unit = (double) seed / 4294967296.0;
        // Even turns stay within 32 beats of the start, odd ones reach a million beats either way.
        positions.push_back ((unit - 0.5) * (i % 2 == 0 ? 64.0 : 2.0e6));
    }

    for (const float range : { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f })
    {
        set (parameters.positionDelayBeatsRange, range);
        const double length = parameters.positionDelayBeatsRange->getStaticValueScaled();
        int differing = 0;
        for (const double ppq : positions)
        {
            const auto wrapped = (float) (std::fmod (std::fmod (ppq, length) + length, length) / length);
            // A quotient just under 1, such as 0.99999999, becomes 1.0f when narrowed. The phase
            // must stay below 1, so it goes to 0.
            const float expected = wrapped < 1.0f ? wrapped : 0.0f;
            const float phase = parameters.timeWarp.solvePhaseFromPpq (ppq);
            // Every difference is counted, but only the first four are printed.
            if (std::bit_cast<std::uint32_t> (phase) != std::bit_cast<std::uint32_t> (expected) && ++differing < 5)
                ADD_FAILURE() << "length " << length << ", ppq " << ppq << ": " << phase << " against " << expected;
        }
        EXPECT_EQ (differing, 0) << length;
    }
}

// A macro reads its curve at its value; moving the macro or redrawing the curve between reads
// must give the curve's new value, whatever was read just before.
TEST_F (ModulationSources, MacroReadsItsCurveAtItsValueAfterEveryMoveAndRedraw)
{
    auto& macro = parameters.macro2;
    const std::vector<Point> bent { { 0, 0.2, 0 }, { 0.5, 0.9, 0.6 }, { 1, 0.1, -0.4 } };
    // Each step is a macro value and an optional redraw. Repeating 0.3 lets a remembered result be
    // reused; redrawing the curve while the value stays at 0.7 catches one that ignores the curve.
    const struct { float value; const std::vector<Point>* curve; } steps[] = {
        { 0.3f, nullptr }, { 0.3f, nullptr }, { 0.7f, nullptr }, { 0.7f, &bent }, { 0.3f, nullptr }, { 1.0f, nullptr },
    };

    auto state = stateFor (1);
    for (const auto& step : steps)
    {
        set (parameters.macro2Amount, step.value);
        if (step.curve != nullptr)
            ASSERT_TRUE (macro.formula.setPoints (*step.curve));
        // The reference evaluates the curve directly at the parameter's scaled value, so nothing
        // the macro remembers can enter it.
        const float expected = macro.formula.calculatePoint (parameters.macro2Amount->getStaticValueScaled(), nullptr);
        EXPECT_EQ (std::bit_cast<std::uint32_t> (macro.solve (state, false)), std::bit_cast<std::uint32_t> (expected)) << step.value;
        EXPECT_EQ (std::bit_cast<std::uint32_t> (macro.solve (state, true)), std::bit_cast<std::uint32_t> (expected - 0.5f)) << step.value;
    }
}

TEST_F (ModulationSources, DerivativeOfAFlatCurveIsTheMiddleOfItsRange)
{
    ASSERT_TRUE (parameters.timeWarp.formula.setPoints ({ { 0, 0.5, 0 }, { 1, 0.5, 0 } }));
    set (parameters.timeWarpDerivativeAmount, 1.0f);

    // The last position lies just before the wrap, where the slope must still come out flat.
    for (double ppq : { 0.0, 1.3, 3.99999 })
    {
        auto state = stateFor (0, 0.0, ppq);
        EXPECT_NEAR (parameters.timeWarpDerivative.solve (state, false), 0.5f, 1e-4f) << ppq;
        EXPECT_NEAR (parameters.timeWarpDerivative.solve (state, true), 0.0f, 1e-4f) << ppq;
    }

    // Steeper than 2 maps to the top; the amount runs from -1 to 1.
    ASSERT_TRUE (parameters.timeWarp.formula.setPoints ({ { 0, 0, 0 }, { 0.1, 1, 0 }, { 1, 1, 0 } }));
    set (parameters.timeWarpDerivativeAmount, 0.0f);
    auto state = stateFor (0, 0.0, 0.2);
    EXPECT_NEAR (parameters.timeWarpDerivative.solve (state, false), -1.0f, 1e-4f);
}

TEST_F (ModulationSources, DrawnLfoAndMacroReadTheirCurves)
{
    set (parameters.drawableLFO1RateBeats, 0.5f); // 4 beats
    set (parameters.drawableLFO1Phase, 0.0f);
    auto state = stateFor (0, 0.0, 9.0); // a quarter into the cycle
    EXPECT_NEAR (parameters.drawableLFO1.solve (state, false), 0.25f, 1e-6f);
    EXPECT_NEAR (parameters.drawableLFO1.solve (state, true), -0.25f, 1e-6f);

    // The macro's starting curve is a straight line, so it returns its own value, less 0.5 when
    // bipolar.
    set (parameters.macro2Amount, 0.8f);
    EXPECT_NEAR (parameters.macro2.solve (state, false), 0.8f, 1e-6f);
    EXPECT_NEAR (parameters.macro2.solve (state, true), 0.3f, 1e-6f);
}

TEST_F (ModulationSources, OctaveNoiseStaysInItsRangeAndMovesSmoothly)
{
    set (parameters.octaveNoiseAmount, 1.0f);
    float previous = 0.0f;

    // One second read every 64 samples, with a change of less than 0.1 allowed between
    // neighbouring reads.
    for (int i = 0; i <= 44100; i += 64)
    {
        auto state = stateFor (3, (double) i);
        const float unipolar = parameters.octaveNoise1.solve (state, false);
        EXPECT_GE (unipolar, 0.0f);
        EXPECT_LE (unipolar, 4.0f);
        // The first read has no predecessor to compare with.
        if (i > 0)
            EXPECT_LT (std::abs (unipolar - previous), 0.1f) << i;
        previous = unipolar;
    }

    set (parameters.octaveNoiseAmount, 0.0f);
    auto state = stateFor (3, 50000.0);
    // At amount 0 even the bipolar output is exactly 0, so its downward shift scales with the
    // amount.
    EXPECT_EQ (parameters.octaveNoise1.solve (state, true), 0.0f);
}

TEST_F (ModulationSources, CurveSourcesSaveTheirCurveAndTheTimeWarpBelongsToTheHostState)
{
    int withModeState = 0;
    for (auto* modulator : parameters.modulators)
        withModeState += modulator->hasModeState ? 1 : 0;
    // Unison x3, Random x4, Sequencer x2, D-LFO, Macro x7.
    EXPECT_EQ (withModeState, 17);
    EXPECT_FALSE (parameters.timeWarp.hasModeState);

    auto shape = parameters.timeWarp.getState();
    // The state holds just a curve shape, so one saved by the time warp can be loaded into a
    // sequencer.
    parameters.sequencer2.setState (shape);
    const auto saved = parameters.timeWarp.formula.getPrimaryPoints();
    const auto loaded = parameters.sequencer2.formula.getPrimaryPoints();
    ASSERT_EQ (loaded.size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ (loaded[i].y, (double) (float) saved[i].y);
    // The arpeggiator plays from a table and has no drawn curve, so its state is void.
    EXPECT_TRUE (parameters.arpeggiator.getState().isVoid());
}
