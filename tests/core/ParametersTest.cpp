/*
 * Compares the parameter model with hand-written tables of ids, names, defaults, scales, texts and
 * help descriptions. A value takes three forms here: the 0..1 position a host sets, the real value
 * scaled from it, and the text shown for it, with getValueForText leading from text back to a
 * position. Some scales also read another parameter, so helpers put a parameter back to its
 * default after moving it. The last tests follow ownership: Parameters can hand its host
 * parameters to a processor, which then deletes them, while raw pointers to them keep working.
 */
#include <gtest/gtest.h>

#include "core/DummyProcessor.h"
#include "core/Parameters.h"
#include "tests/support/ParameterRecorder.h"

#include <cmath>
#include <functional>
#include <limits>
#include <set>

namespace
{
// GoogleTest builds a new fixture for each test, so values moved in one do not reach the next.
// timeInfo is declared first because parameters is built from it and must be destroyed before it.
struct ParameterModel : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
};

using Member = MPF* Parameters::*;

// One row of the table below. Rows are filled by position, so two neighbouring numbers or flags in
// the wrong order still compile and show up only as a failed comparison.
struct ExpectedParameter
{
    Member member;
    int id;
    const char* name;
    // In the table this is the display name with its spaces removed. Hosts identify saved and
    // automated values by it, so a change here breaks existing sessions even when the visible name
    // stays the same.
    const char* parameterId;
    float defaultValue;
    // The middle value tells the shape of the scale, which the ends cannot. Resolution gives 1, 32
    // and 1024, so it is exponential, and a cutoff gives 20 * sqrt(1000) = 632.46 at half. For
    // position delay beats, 2 at half comes from the default length of 4 beats.
    float at0, atHalf, at1; // real values at 0, 0.5 and 1, every other parameter at its default
    // Distance between stops in the 0..1 range, or 0 for none. A list of six lengths or grids has
    // five steps of 0.2, and nine feedback times have eight of 0.125. It does not round the real
    // value by itself: num voices has steps of 1/7 and still gives 4.5 at half.
    float snap;
    // Basic marks the sixteen parameters that are offered to the host. A range through zero does
    // not imply the bipolar flag: Time Warp Skew runs from -1 to 1 with the flag off, and Pitch is
    // the one row with it on.
    bool basic, locked, bipolar;
};

// The second name is the letter o, not a zero. Short names let a set flag stand out in the last
// three columns of the table.
constexpr bool B = true, o = false;

// Registration order. Written from the parameter table, not from the code.
const std::vector<ExpectedParameter> expectedTable {
    { &Parameters::positionDelayBeatsAmount, 9, "Time Warp Amount", "TimeWarpAmount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, B, B, o },
    { &Parameters::positionDelayBeatsRange, 8, "Time Warp Length", "TimeWarpLength", 0.5f, 0.5f, 4.0f, 16.0f, 0.2f, B, o, o },
    { &Parameters::positionDelayBeats, 4, "position delay beats", "positiondelaybeats", 0.0f, 0.0f, 2.0f, 4.0f, 0.0f, o, o, o },
    { &Parameters::rateHz, 1, "Resolution", "Resolution", 0.9f, 1.0f, 32.0f, 1024.0f, 0.0f, B, o, o },
    { &Parameters::pitch, 2, "Pitch", "Pitch", 0.5f, -2.0f, 0.0f, 2.0f, 0.0f, B, o, B },
    { &Parameters::pitchMovement, 25, "pitch movement", "pitchmovement", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::reverseHighPitchGrains, 31, "rev on pitch up", "revonpitchup", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::alwaysReverseGrains, 32, "always rev", "alwaysrev", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::sizeFactor, 3, "sizeFactor", "sizeFactor", 0.2f, 1.0f, 4.0f, 7.0f, 0.0f, o, o, o },
    { &Parameters::timeWarpSkewBiNorm, 30, "Time Warp Skew", "TimeWarpSkew", 0.5f, -1.0f, 0.0f, 1.0f, 0.0f, B, o, o },
    { &Parameters::positionRandomMs, 5, "Scatter", "Scatter", 0.0f, 0.0f, 64.0f, 1024.0f, 0.0f, B, o, o },
    { &Parameters::numVoices, 6, "num voices", "numvoices", 0.0f, 1.0f, 4.5f, 8.0f, 1.0f / 7.0f, o, o, o },
    { &Parameters::pan0To1, 7, "pan", "pan", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::wetMix, 10, "Wet Mix", "WetMix", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::timeWarpQuantization, 11, "Graph Quantization", "GraphQuantization", 0.0f, 0.0f, 32.0f, 64.0f, 0.2f, B, o, o },
    { &Parameters::feedback, 12, "Feedback", "Feedback", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::inputPan0To1, 27, "input pan", "inputpan", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::autocorrelate, 13, "autocorrelate", "autocorrelate", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::unisonAmount, 14, "unison amount", "unisonamount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::unisonAmount2, 28, "unison amount 2", "unisonamount2", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::unisonAmount3, 29, "unison amount 3", "unisonamount3", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo1Amount, 15, "lfo1 amount", "lfo1amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo1Rate, 16, "lfo1 rate", "lfo1rate", 0.5f, 0.0625f, 1.0f, 16.0f, 0.0f, o, o, o },
    { &Parameters::lfo1Phase, 26, "lfo1 phase", "lfo1phase", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo2Amount, 50, "lfo2 amount", "lfo2amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo2Rate, 51, "lfo2 rate", "lfo2rate", 0.5f, 0.0625f, 1.0f, 16.0f, 0.0f, o, o, o },
    { &Parameters::lfo2Phase, 52, "lfo2 phase", "lfo2phase", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo3Amount, 53, "lfo3 amount", "lfo3amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::lfo3Rate, 54, "lfo3 rate", "lfo3rate", 0.5f, 0.0625f, 1.0f, 16.0f, 0.0f, o, o, o },
    { &Parameters::lfo3Phase, 55, "lfo3 phase", "lfo3phase", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::octaveNoiseAmount, 82, "octave noise amount", "octavenoiseamount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::drawableLFO1RateBeats, 56, "drawable lfo1 rate", "drawablelfo1rate", 0.0f, 1.0f, 4.0f, 16.0f, 0.25f, o, o, o },
    { &Parameters::drawableLFO1Amount, 57, "drawable lfo1 amt", "drawablelfo1amt", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::drawableLFO1Phase, 58, "drawable lfo1 phase", "drawablelfo1phase", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::drawableLFO1Quantization, 59, "drawable lfo1 quant", "drawablelfo1quant", 0.0f, 0.0f, 32.0f, 64.0f, 0.25f, o, o, o },
    { &Parameters::biquadCutoffHz, 17, "biquad cutoff hz", "biquadcutoffhz", 1.0f, 20.0f, 632.455532f, 20000.0f, 0.0f, o, o, o },
    { &Parameters::biquadQ, 18, "biquad Q", "biquadQ", 0.15f, 0.5f, 2.0f, 8.0f, 0.0f, o, o, o },
    { &Parameters::bandsplitLowCutoff, 36, "Bandsplit Low Cutoff", "BandsplitLowCutoff", 0.0f, 20.0f, 632.455532f, 20000.0f, 0.0f, B, o, o },
    { &Parameters::bandsplitHighCutoff, 37, "Bandsplit High Cutoff", "BandsplitHighCutoff", 1.0f, 20.0f, 632.455532f, 20000.0f, 0.0f, B, o, o },
    { &Parameters::ngTimeWarpOnOff, 84, "ngTimeWarpOnOff", "ngTimeWarpOnOff", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::freqShift, 20, "freq shift", "freqshift", 0.5f, -1000.0f, 0.0f, 1000.0f, 0.0f, o, o, o },
    { &Parameters::rand1Amount, 19, "rand1 amount", "rand1amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::rand2Amount, 23, "rand2 amount", "rand2amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::rand1Quantization, 24, "rand1 quant", "rand1quant", 0.0f, 0.0f, 32.0f, 64.0f, 0.2f, o, o, o },
    { &Parameters::rand3Amount, 33, "rand3 amount", "rand3amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::rand4Amount, 35, "rand4 amount", "rand4amount", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::rand3Quantization, 34, "rand3 quant", "rand3quant", 0.0f, 0.0f, 32.0f, 64.0f, 0.2f, o, o, o },
    { &Parameters::macro1Amount, 21, "Profile Macro 1", "ProfileMacro1", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::macro2Amount, 22, "Profile Macro 2", "ProfileMacro2", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::macro3Amount, 43, "Profile Macro 3", "ProfileMacro3", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::macro4Amount, 44, "Profile Macro 4", "ProfileMacro4", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, B, o, o },
    { &Parameters::iMacro1Amount, 79, "iMacro1", "iMacro1", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::iMacro2Amount, 80, "iMacro2", "iMacro2", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::iMacro3Amount, 81, "iMacro3", "iMacro3", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::envelopeFollowerRelease, 38, "envF release", "envFrelease", 0.5f, 2.0f, 64.0f, 2048.0f, 0.0f, o, o, o },
    { &Parameters::duckingAmtBiNorm, 39, "duck amount", "duckamount", 0.5f, -1.0f, 0.0f, 1.0f, 0.0f, o, o, o },
    { &Parameters::feedbackTime, 40, "feedback time", "feedbacktime", 1.0f, 0.03125f, 0.5f, 2.0f, 0.125f, o, o, o },
    { &Parameters::amp, 41, "amp", "amp", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::outGainDb, 42, "Out Gain", "OutGain", 0.85714287f, -60.0f, -25.0f, 10.0f, 0.0f, B, o, o },
    { &Parameters::randomBias1Amount, 46, "randBias1 amt", "randBias1amt", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::randomBias1Bias, 45, "randBias1 bias", "randBias1bias", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::grainSequencerAmount, 47, "grain seq amt", "grainseqamt", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::grainSequencerLength, 48, "grain seq length", "grainseqlength", 0.5f, 2.0f, 8.0f, 32.0f, 0.25f, o, o, o },
    { &Parameters::grainSequencerQuantization, 49, "grain sequencer quant", "grainsequencerquant", 0.0f, 0.0f, 32.0f, 64.0f, 0.2f, o, o, o },
    { &Parameters::grainSequencer2Amount, 72, "grain seq2 amt", "grainseq2amt", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::grainSequencer2Length, 73, "grain seq2 length", "grainseq2length", 0.5f, 2.0f, 8.0f, 32.0f, 0.25f, o, o, o },
    { &Parameters::grainSequencer2Quantization, 74, "grain seq2 quant", "grainseq2quant", 0.0f, 0.0f, 32.0f, 64.0f, 0.2f, o, o, o },
    { &Parameters::arpeggiatorNoteIndex, 60, "arp note index", "arpnoteindex", 0.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::arpeggiatorScaleType, 61, "arp scale", "arpscale", 0.0f, 0.0f, 3.0f, 5.0f, 1.0f / 6.0f, o, o, o },
    { &Parameters::arpeggiatorOctaveRange, 62, "arp oct range", "arpoctrange", 0.0f, 1.0f, 2.0f, 2.0f, 0.5f, o, o, o },
    { &Parameters::movingBiquadCutoffHz, 63, "mb cutoff hz", "mbcutoffhz", 0.5f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadQ, 64, "mb q", "mbq", 0.5f, 0.5f, 2.0f, 8.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadAmount, 65, "mb movment", "mbmovment", 0.5f, -1.0f, 0.0f, 1.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadSkew, 66, "mb skew", "mbskew", 0.5f, -2.0f, 0.0f, 2.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadCascades, 67, "mb cascades", "mbcascades", 0.0f, 1.0f, 5.0f, 8.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadMix, 68, "mb mix", "mbmix", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::movingBiquadGainComp, 69, "mb gain", "mbgain", 0.1f, 0.0f, 0.225f, 0.45f, 0.0f, o, o, o },
    { &Parameters::sampleRateReduction, 70, "sample rate reduction", "sampleratereduction", 0.0f, 1.0f, 64.0f, 4096.0f, 0.0f, o, o, o },
    { &Parameters::sampleRateReductionMix, 71, "srr mix", "srrmix", 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, o, o, o },
    { &Parameters::limiter1PreGainDb, 75, "limiter 1 pregain", "limiter1pregain", 0.5f, -20.0f, 0.0f, 20.0f, 0.0f, o, o, o },
    { &Parameters::limiter1ThresholdDb, 76, "limiter 1 thres", "limiter1thres", 1.0f, -20.0f, -10.0f, 0.0f, 0.0f, o, o, o },
    { &Parameters::rawReadRateParameter, 77, "raw read rate", "rawreadrate", 0.5f, -1.0f, 1.0f, 3.0f, 0.0f, o, o, o },
    { &Parameters::timeWarpDerivativeAmount, 78, "tw deriv amount", "twderivamount", 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, o, o, o },
    { &Parameters::correlationQuality, 83, "correlation quality", "correlationquality", 1.0f, -1.0f, 0.0f, 1.0f, 0.0f, o, o, o },
};

// getValue and getDefaultValue are reached through the base, as hosts and the undo history do.
float valueOf (const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); }
float defaultOf (const juce::AudioProcessorParameter& parameter) { return parameter.getDefaultValue(); }

void expectRealValue (float actual, float expected)
{
    // The tolerance grows with the expected size but not below 1e-5: a cutoff of 20000 may be off
    // by 0.2, while a feedback time of 0.03125 is still held to 0.00001.
    EXPECT_NEAR (actual, expected, 1.0e-5f * juce::jmax (1.0f, std::abs (expected)));
}

// Leaves the parameter at its default, not at the value it had before the call. Other parameters
// are not touched, so a test can first arrange the one a scale depends on and then probe the
// dependent one several times.
float realValueAt (MPF& parameter, float x)
{
    parameter.setValueNotifyingHost (x);
    const float real = parameter.getStaticValueScaled();
    parameter.setValueNotifyingHost (defaultOf (parameter));
    return real;
}

TEST_F (ParameterModel, EveryParameterMatchesTheTable)
{
    const auto all = parameters.getAllMPFs();
    // The loop indexes both lists with the same i, so a difference in length has to end the test
    // here. The fixed 84 that follows catches a parameter dropped from the code and the table
    // together.
    ASSERT_EQ (all.size(), expectedTable.size());
    ASSERT_EQ (expectedTable.size(), 84u);

    for (size_t i = 0; i < expectedTable.size(); ++i)
    {
        const auto& row = expectedTable[i];
        SCOPED_TRACE (row.name);
        MPF* parameter = parameters.*row.member;

        ASSERT_NE (parameter, nullptr);
        // Compares pointers, so the row's member and the i-th registered parameter must be the
        // same object and not just look alike.
        EXPECT_EQ (parameter, all[i]) << "registration order";
        EXPECT_EQ (parameter->id, row.id);
        EXPECT_EQ (parameter->getParameterID(), juce::String (row.parameterId));
        // The length limit is far above the longest name, so nothing is cut off before the
        // comparison.
        EXPECT_EQ (parameter->getName (1024), juce::String (row.name));
        EXPECT_EQ (parameter->getMyName(), juce::String (row.name));
        EXPECT_FLOAT_EQ (defaultOf (*parameter), row.defaultValue);
        EXPECT_FLOAT_EQ (parameter->defaultValue, row.defaultValue);
        // Taken before the calls to realValueAt below move this parameter, so it shows the state
        // left by construction. The last modulated value must start at the default too, although
        // nothing has been modulated yet.
        EXPECT_FLOAT_EQ (valueOf (*parameter), row.defaultValue);
        EXPECT_FLOAT_EQ (parameter->getLastModulatedValue(), row.defaultValue);
        expectRealValue (realValueAt (*parameter, 0.0f), row.at0);
        expectRealValue (realValueAt (*parameter, 0.5f), row.atHalf);
        expectRealValue (realValueAt (*parameter, 1.0f), row.at1);
        EXPECT_FLOAT_EQ (parameter->getQuantizationInterval(), row.snap);
        EXPECT_EQ (parameter->isBasic, row.basic);
        EXPECT_EQ (parameter->isLocked.load(), row.locked);
        EXPECT_EQ (parameter->isBipolar.load(), row.bipolar);
    }
}

TEST_F (ParameterModel, ListsHoldTheirFixedEntries)
{
    // Lookups multiply the 0..1 position by the last index and round, so the length of a list
    // matters as much as its entries. A grid position of 0.6 is index round(5 * 0.6) = 3, or 32;
    // with one more entry it would be round(6 * 0.6) = 4, or 48, and saved settings would shift.
    EXPECT_EQ (parameters.gridSizes, (std::vector<float> { 0, 16, 24, 32, 48, 64 }));
    EXPECT_EQ (parameters.feedbackTimes, (std::vector<float> { 0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2 }));
    EXPECT_EQ (parameters.scaleCount, 6);
    EXPECT_EQ (parameters.scaleNames, (std::vector<juce::String> { "major", "nat minor", "harm minor", "pent maj", "pent min", "oct & 5ths" }));
}

TEST_F (ParameterModel, ListLookupsRoundHalfAwayFromZero)
{
    // round(5 * 0.1) = 1 for the length; round(2.5) = 3 for the grid, the arp scale and the
    // sequencer length steps; round(8 * 0.6875) = round(5.5) = 6 for the feedback time.
    expectRealValue (realValueAt (*parameters.positionDelayBeatsRange, 0.1f), 1.0f);
    // 5 * 0.3 = 1.5 rounds to index 2, which is a length of 2 beats.
    expectRealValue (realValueAt (*parameters.positionDelayBeatsRange, 0.3f), 2.0f);
    // This tie tells the rounding rules apart: half to even would turn 2.5 into index 2 and give
    // 24, not 32.
    expectRealValue (realValueAt (*parameters.timeWarpQuantization, 0.5f), 32.0f);
    expectRealValue (realValueAt (*parameters.timeWarpQuantization, 0.2f), 16.0f);
    expectRealValue (realValueAt (*parameters.arpeggiatorScaleType, 0.5f), 3.0f);
    // Five lengths from 2 to 32 make four steps, so 4 * 0.625 = 2.5 goes to index 3, a length of
    // 16.
    expectRealValue (realValueAt (*parameters.grainSequencerLength, 0.625f), 16.0f);
    expectRealValue (realValueAt (*parameters.feedbackTime, 0.6875f), 1.0f);
    expectRealValue (realValueAt (*parameters.feedbackTime, 0.125f), 0.0625f);
}

TEST_F (ParameterModel, DependentScalesFollowTheParameterTheyDependOn)
{
    parameters.bandsplitLowCutoff->setValueNotifyingHost (0.5f);
    // The high cutoff cannot fall below the low one. At 0.2 it would be 20 * 1000^0.2, about 80
    // Hz, so it is raised to the low cutoff's 632 Hz. The next check, at 0.8, lies above that and
    // keeps its own value of about 5024 Hz.
    expectRealValue (realValueAt (*parameters.bandsplitHighCutoff, 0.2f), 632.455532f);
    expectRealValue (realValueAt (*parameters.bandsplitHighCutoff, 0.8f), 20.0f * std::pow (1000.0f, 0.8f));

    parameters.positionDelayBeatsRange->setValueNotifyingHost (1.0f);
    // The position is a fraction of the chosen length: half of 16 beats is 8, where the default
    // length would give 2.
    expectRealValue (realValueAt (*parameters.positionDelayBeats, 0.5f), 8.0f);
}

struct TextCase
{
    const char* what;
    Member member;
    // A 0..1 position, not a real value: 0.5 for Resolution means 32 Hz.
    float value;
    const char* expected;
    // Optional preparation on a new Parameters, for texts that depend on something besides the
    // parameter's own value. Rows that need none leave it out.
    std::function<void (Parameters&)> arrange = {};
};

const auto lowAtHalf = [] (Parameters& p) { p.bandsplitLowCutoff->setValueNotifyingHost (0.5f); };
// Switches all four macros to bipolar, though each row reads one. At 0.25, macros 1 and 2 then
// show 2 * 0.25 - 1 = -50%, while macro 3 is expected to keep showing 25%.
const auto macrosBipolar = [] (Parameters& p)
{
    for (auto* macro : { p.macro1Amount, p.macro2Amount, p.macro3Amount, p.macro4Amount })
        macro->isBipolar = true;
};

// Text may use another unit than the real value. Pitch is scaled in octaves but shown in
// semitones, so -2 reads as -24.0 st. Out Gain at 6/7 is -60 + 70 * 6/7 = 0 and shows a plus.
// Cutoffs switch to kHz with one decimal for large values: 20 * 1000^(2/3) = 2000 reads as 2.0kHz.
// The time warp grid is written as a fraction, 1/16, where the random and sequencer grids show a
// plain 16.
const std::vector<TextCase> textCases {
    { "Resolution default", &Parameters::rateHz, 0.9f, "512 Hz" },
    { "Pitch default", &Parameters::pitch, 0.5f, "+0.0 st" },
    { "Time Warp Length default", &Parameters::positionDelayBeatsRange, 0.5f, "4" },
    { "Graph Quantization default", &Parameters::timeWarpQuantization, 0.0f, "0" },
    { "Out Gain default", &Parameters::outGainDb, 6.0f / 7.0f, "+0dB" },
    { "Wet Mix default", &Parameters::wetMix, 1.0f, "100%" },
    { "Time Warp Amount default", &Parameters::positionDelayBeatsAmount, 1.0f, "100%" },
    { "Time Warp Skew default", &Parameters::timeWarpSkewBiNorm, 0.5f, "+0%" },
    { "Scatter default", &Parameters::positionRandomMs, 0.0f, "0.0 ms" },
    { "Time Warp Length at 0", &Parameters::positionDelayBeatsRange, 0.0f, "1/2" },
    { "Time Warp Length at 0.1", &Parameters::positionDelayBeatsRange, 0.1f, "1" },
    { "Time Warp Length at 1", &Parameters::positionDelayBeatsRange, 1.0f, "16" },
    { "Graph Quantization at 0.2", &Parameters::timeWarpQuantization, 0.2f, "1/16" },
    { "Graph Quantization at 0.4", &Parameters::timeWarpQuantization, 0.4f, "1/24" },
    { "Graph Quantization at 1", &Parameters::timeWarpQuantization, 1.0f, "1/64" },
    { "rand3 quant at 0.2", &Parameters::rand3Quantization, 0.2f, "16" },
    { "grain sequencer quant at 0", &Parameters::grainSequencerQuantization, 0.0f, "0" },
    { "grain seq2 quant at 1", &Parameters::grainSequencer2Quantization, 1.0f, "64" },
    { "Bandsplit Low Cutoff at 0.5", &Parameters::bandsplitLowCutoff, 0.5f, "632 Hz" },
    { "Bandsplit Low Cutoff at 2/3", &Parameters::bandsplitLowCutoff, 2.0f / 3.0f, "2.0kHz" },
    { "Bandsplit High Cutoff at 1", &Parameters::bandsplitHighCutoff, 1.0f, "20.0kHz" },
    { "Bandsplit High Cutoff below Low", &Parameters::bandsplitHighCutoff, 0.2f, "632 Hz", lowAtHalf },
    { "Scatter at 0.3", &Parameters::positionRandomMs, 0.3f, "8.3 ms" },
    { "Scatter at 1", &Parameters::positionRandomMs, 1.0f, "1024 ms" },
    { "arp scale at 0", &Parameters::arpeggiatorScaleType, 0.0f, "major" },
    { "arp scale at 0.5", &Parameters::arpeggiatorScaleType, 0.5f, "pent maj" },
    { "arp scale at 1", &Parameters::arpeggiatorScaleType, 1.0f, "oct & 5ths" },
    { "Profile Macro 1 bipolar", &Parameters::macro1Amount, 0.25f, "-50%", macrosBipolar },
    { "Profile Macro 2 bipolar", &Parameters::macro2Amount, 0.25f, "-50%", macrosBipolar },
    { "Profile Macro 2 unipolar", &Parameters::macro2Amount, 0.25f, "25%" },
    { "Profile Macro 3 bipolar", &Parameters::macro3Amount, 0.25f, "25%", macrosBipolar },
    { "Profile Macro 4 unipolar", &Parameters::macro4Amount, 0.25f, "25%" },
    { "Out Gain at 0", &Parameters::outGainDb, 0.0f, "-60dB" },
    { "Out Gain at 1", &Parameters::outGainDb, 1.0f, "+10dB" },
    { "Time Warp Skew at 0", &Parameters::timeWarpSkewBiNorm, 0.0f, "-100%" },
    { "Time Warp Skew at 1", &Parameters::timeWarpSkewBiNorm, 1.0f, "+100%" },
    { "Pitch at 0", &Parameters::pitch, 0.0f, "-24.0 st" },
    { "Pitch at 1", &Parameters::pitch, 1.0f, "+24.0 st" },
    { "Feedback at 0.5", &Parameters::feedback, 0.5f, "50%" },
    { "Wet Mix at 0.5", &Parameters::wetMix, 0.5f, "50%" },
    { "Time Warp Amount at 0.25", &Parameters::positionDelayBeatsAmount, 0.25f, "25%" },
    { "Resolution at 0.5", &Parameters::rateHz, 0.5f, "32 Hz" },
    { "default text, sizeFactor", &Parameters::sizeFactor, 0.5f, "4" },
    { "default text, lfo1 rate", &Parameters::lfo1Rate, 0.0f, "0.0625" },
    { "default text, rand1 quant", &Parameters::rand1Quantization, 0.2f, "16" },
    // Values just below zero read as zero with a plus, never as "-0".
    { "Time Warp Skew just below centre", &Parameters::timeWarpSkewBiNorm, 0.4999f, "+0%" },
    { "Pitch just below centre", &Parameters::pitch, 0.4999f, "+0.0 st" },
};

TEST (ParameterTexts, ShowTheValueInItsUnits)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (c.what);
        TimeInfo timeInfo;
        // Built anew for each row, so a raised low cutoff or a bipolar macro cannot change the
        // text of a later row.
        Parameters parameters (timeInfo);
        // Calling an empty std::function throws, so rows without preparation are passed over here.
        if (c.arrange)
            c.arrange (parameters);

        MPF* parameter = parameters.*c.member;
        parameter->setValueNotifyingHost (c.value);
        EXPECT_EQ (parameter->getCurrentText(), juce::String (c.expected));
        // The text for a given position must match the text for the live value when both are the
        // same position. The next test covers the case where they differ.
        EXPECT_EQ (parameter->getText (c.value, 1024), juce::String (c.expected));
    }
}

TEST_F (ParameterModel, HostTextDescribesTheValueAsked)
{
    // Asks about 0.5 while the parameter stays at its default of 0.9. The current text below is
    // still 512 Hz, so a query neither moves the value nor answers with the live one.
    EXPECT_EQ (parameters.rateHz->getText (0.5f, 1024), "32 Hz");
    EXPECT_EQ (parameters.rateHz->getCurrentText(), "512 Hz");
    EXPECT_EQ (parameters.rateHz->getText (parameters.rateHz->getValueForText ("32 Hz"), 1024), "32 Hz");
    // The tolerance is the width of the first stop: positions below 0.1 give round(5 * x) = 0, so
    // each of them selects the 1/2 entry.
    EXPECT_NEAR (parameters.positionDelayBeatsRange->getValueForText ("1/2"), 0.0f, 0.1f);
    EXPECT_EQ (parameters.arpeggiatorScaleType->getText (parameters.arpeggiatorScaleType->getValueForText ("pent min"), 1024), "pent min");
}

// A host's value field hands over what the user typed: read in the units the control shows, with
// or without the unit and the space, "k" as thousands and a fraction as a fraction.
TEST_F (ParameterModel, TypedHostTextIsReadInTheUnitsTheControlShows)
{
    struct Case
    {
        Member member;
        const char* typed;
        // The text shown after the typed text has been turned into a position and back, so it
        // includes clamping, snapping and the rounding of the display.
        const char* expected;
    };
    // A typed value outside the range ends at the nearest limit: 150 gives 100%, and a length of
    // 1/4 gives 1/2, the shortest there is. List parameters take a listed entry, so a length of
    // 3.5 becomes 4 and a grid of 1/8 becomes 1/16. Pitch input is in semitones, and a bare 1500
    // on a cutoff is in Hz although the display then switches to kHz.
    const Case cases[] = {
        { &Parameters::wetMix, "50", "50%" },
        { &Parameters::wetMix, "50%", "50%" },
        { &Parameters::wetMix, "50 %", "50%" },
        { &Parameters::wetMix, "0", "0%" },
        { &Parameters::wetMix, "150", "100%" },
        { &Parameters::feedback, "25", "25%" },
        { &Parameters::feedback, "25 %", "25%" },
        { &Parameters::positionDelayBeatsAmount, "50", "50%" },
        { &Parameters::macro1Amount, "50", "50%" },
        { &Parameters::macro2Amount, "30%", "30%" },
        { &Parameters::macro3Amount, "75", "75%" },
        { &Parameters::macro4Amount, "10", "10%" },
        { &Parameters::pitch, "7", "+7.0 st" },
        { &Parameters::pitch, "+7", "+7.0 st" },
        { &Parameters::pitch, "7 st", "+7.0 st" },
        { &Parameters::pitch, "7st", "+7.0 st" },
        { &Parameters::pitch, "+7 st", "+7.0 st" },
        { &Parameters::pitch, "-12", "-12.0 st" },
        { &Parameters::pitch, "+7.0 st", "+7.0 st" },
        { &Parameters::pitch, "0.5", "+0.5 st" },
        { &Parameters::timeWarpSkewBiNorm, "50", "+50%" },
        { &Parameters::timeWarpSkewBiNorm, "-25 %", "-25%" },
        { &Parameters::bandsplitLowCutoff, "1.5 kHz", "1.5kHz" },
        { &Parameters::bandsplitLowCutoff, "5 kHz", "5.0kHz" },
        { &Parameters::bandsplitLowCutoff, "2k", "2.0kHz" },
        { &Parameters::bandsplitLowCutoff, "1500", "1.5kHz" },
        { &Parameters::bandsplitLowCutoff, "500 Hz", "500 Hz" },
        { &Parameters::bandsplitHighCutoff, "1.5 kHz", "1.5kHz" },
        { &Parameters::bandsplitHighCutoff, "12k", "12.0kHz" },
        { &Parameters::positionDelayBeatsRange, "1/4", "1/2" },
        { &Parameters::positionDelayBeatsRange, "1/2", "1/2" },
        { &Parameters::positionDelayBeatsRange, "4", "4" },
        { &Parameters::positionDelayBeatsRange, "3.5", "4" },
        { &Parameters::timeWarpQuantization, "1/32", "1/32" },
        { &Parameters::timeWarpQuantization, "1/8", "1/16" },
        { &Parameters::rateHz, "32", "32 Hz" },
        { &Parameters::rateHz, "100 Hz", "100 Hz" },
        { &Parameters::outGainDb, "-6", "-6dB" },
        { &Parameters::outGainDb, "-6 dB", "-6dB" },
        { &Parameters::outGainDb, "3", "+3dB" },
        { &Parameters::positionRandomMs, "5 ms", "5.0 ms" },
        { &Parameters::positionRandomMs, "120", "120 ms" },
    };
    for (const auto& c : cases)
    {
        MPF* parameter = parameters.*c.member;
        // Compares texts and not positions, because the display rounds and a list parameter may
        // answer with a position anywhere within the right stop.
        EXPECT_EQ (parameter->getText (parameter->getValueForText (c.typed), 1024), juce::String (c.expected))
            << parameter->getName (100) << ", typed \"" << c.typed << "\"";
    }

    // Two exact positions, since the texts above would hide a small error. -12 st is one octave
    // down in a range from -2 to 2 octaves, so the position is (-1 + 2) / 4 = 0.25.
    EXPECT_FLOAT_EQ (parameters.wetMix->getValueForText ("50"), 0.5f);
    EXPECT_FLOAT_EQ (parameters.pitch->getValueForText ("-12 st"), 0.25f);
}

// Text that is no number in the control's units keeps the value, instead of taking an end of
// the range.
TEST_F (ParameterModel, UnreadableTypedHostTextKeepsTheValue)
{
    // Each text fails in its own way: two decimal points, a sign alone, a comma between digits, a
    // division by zero, a number in words, or two numbers in a row. Reading just the leading
    // digits would wrongly accept some of them.
    for (const char* typed : { "", "abc", "1.5.3", "-", "1,500 Hz", "1/0", "seven", "12 34" })
        for (Member member : { &Parameters::wetMix, &Parameters::pitch, &Parameters::bandsplitLowCutoff, &Parameters::positionDelayBeatsRange })
        {
            MPF* parameter = parameters.*member;
            // 0.3 is neither an end of the range nor the default of any of the four parameters, so
            // falling back to one of those would show.
            parameter->setValueNotifyingHost (0.3f);
            // Compared with the value held now and not with 0.3, since Time Warp Length has a snap
            // interval of 0.2 and need not store exactly what was set.
            EXPECT_FLOAT_EQ (parameter->getValueForText (typed), parameter->get()) << parameter->getName (100) << ", typed \"" << typed << "\"";
        }
}

TEST_F (ParameterModel, NoValueOrTextIsEverNaN)
{
    for (auto* parameter : parameters.getAllMPFs())
    {
        SCOPED_TRACE (parameter->getName (1024));
        // NaN comes last and goes in through the same call a host uses, so the parameter has to
        // cope with it in its stored value as well as in its scale and text.
        for (const float x : { 0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            parameter->setValueNotifyingHost (x);
            // A new state for each value, so nothing remembered from an earlier read can hide a
            // bad result.
            ModulatorsState state;
            EXPECT_TRUE (std::isfinite (parameter->getStaticValueScaled()));
            EXPECT_TRUE (std::isfinite (parameter->getInterModulatedValueScaled (state)));

            for (const auto& text : { parameter->getCurrentText(), parameter->getText (x, 1024) })
            {
                EXPECT_TRUE (text.isNotEmpty());
                // A number formatted from NaN or infinity is still a non-empty string, so the text
                // is searched for those words as well.
                EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << text;
            }
        }

        // Out-of-range and NaN inputs straight into the scale function stay finite and in range.
        for (const float x : { -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN() })
            EXPECT_TRUE (std::isfinite (parameter->scaled (x)));

        // The last value set above was NaN, and some scales read other parameters. Restoring the
        // default lets each parameter be tested without the remains of the one before.
        parameter->setValueNotifyingHost (defaultOf (*parameter));
    }
}

TEST_F (ParameterModel, OrdersAndLookups)
{
    std::vector<int> basicIds;
    for (auto* parameter : parameters.getBasicMPFs())
        basicIds.push_back (parameter->id);
    // The basic list has an order of its own, starting with Resolution and Pitch. It is neither
    // sorted by id nor the registration order, so it is pinned number by number.
    EXPECT_EQ (basicIds, (std::vector<int> { 1, 2, 5, 12, 21, 22, 43, 44, 10, 9, 8, 11, 30, 36, 37, 42 }));
    EXPECT_EQ (parameters.basicMPFs, parameters.getBasicMPFs());

    juce::StringArray hostNames;
    for (auto* parameter : parameters.getHostMPFs())
        hostNames.add (parameter->getName (1024));
    // The host list holds the same sixteen parameters as the basic list but in registration order,
    // so the two lists cannot be indexed with the same number.
    EXPECT_EQ (hostNames.joinIntoString ("|"),
               "Time Warp Amount|Time Warp Length|Resolution|Pitch|Time Warp Skew|Scatter|Wet Mix|Graph Quantization|"
               "Feedback|Bandsplit Low Cutoff|Bandsplit High Cutoff|Profile Macro 1|Profile Macro 2|Profile Macro 3|"
               "Profile Macro 4|Out Gain");

    const auto nonBasic = parameters.getNonBasicMPFs();
    // 84 parameters less the 16 basic ones. The assert also keeps the index below within the list.
    ASSERT_EQ (nonBasic.size(), 68u);
    // Moves on only at a non-basic parameter, so the loop proves that the list keeps registration
    // order with the basic ones left out.
    size_t next = 0;
    for (auto* parameter : parameters.getAllMPFs())
    {
        if (! parameter->isBasic)
        {
            EXPECT_EQ (nonBasic[next++], parameter);
        }
    }

    std::set<int> ids;
    for (auto* parameter : parameters.getAllMPFs())
    {
        ids.insert (parameter->id);
        // The id getter, the public map and the name lookup must all lead to the same object. For
        // the name lookup this also requires names to be unique, since two parameters with one
        // name could not both be found.
        EXPECT_EQ (parameters.getMPFById (parameter->id), parameter);
        EXPECT_EQ (parameters.mpfsById.at (parameter->id), parameter);
        EXPECT_EQ (parameters.getMPFByName (parameter->getName (1024)), parameter);
    }
    // 84 distinct ids between 1 and 84 leave no gap and no duplicate, so a new parameter needs an
    // id above 84.
    EXPECT_EQ (ids.size(), 84u);
    EXPECT_EQ (*ids.begin(), 1);
    EXPECT_EQ (*ids.rbegin(), 84);
    EXPECT_EQ (parameters.mpfsById.size(), 84u);
}

TEST_F (ParameterModel, UnknownIdsAndNamesGiveNull)
{
    // 0 and 85 lie just outside the used ids, and the smallest int checks that a large negative id
    // is handled as unknown too.
    for (const int id : { 0, -1, 85, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ (parameters.getMPFById (id), nullptr) << id;

    EXPECT_EQ (parameters.getMPFByName ({}), nullptr);
    EXPECT_EQ (parameters.getMPFByName ("no such parameter"), nullptr);
    EXPECT_EQ (parameters.getMPFByName ("TimeWarpAmount"), nullptr); // parameter IDs are not display names
    // Names are matched with their case: "Time Warp Amount" exists, its lower-case form does not.
    EXPECT_EQ (parameters.getMPFByName ("time warp amount"), nullptr);
}

TEST_F (ParameterModel, SwitchesHaveTheirIdsNamesAndDefaults)
{
    // The switches are plain JUCE bool parameters and not part of the 84 in the table, so they are
    // checked here. Their ids do not all follow the table's pattern: Pitch Quantization has the id
    // PitchQuant.
    struct Expected { juce::AudioParameterBool* parameter; const char* parameterId; const char* name; bool value; };
    for (const auto& e : { Expected { parameters.pitchQuant, "PitchQuant", "Pitch Quantization", true },
                           Expected { parameters.pingPong, "pingpong", "Ping Pong", false },
                           Expected { parameters.stepEditorToggle, "StepEditorToggle", "Step Editor Toggle", false } })
    {
        ASSERT_NE (e.parameter, nullptr);
        EXPECT_EQ (e.parameter->getParameterID(), juce::String (e.parameterId));
        EXPECT_EQ (e.parameter->getName (1024), juce::String (e.name));
        EXPECT_EQ (e.parameter->get(), e.value);
        EXPECT_EQ (e.parameter->getVersionHint(), 1);
    }
}

TEST_F (ParameterModel, HoverHelpDescriptions)
{
    // Only these fourteen parameters have a text of their own. The comparison is exact and
    // includes the space at the end of the Wet Mix text.
    const std::vector<std::pair<Member, const char*>> described {
        { &Parameters::rateHz, "Set the frequency at which new grains are generated" },
        { &Parameters::pitch, "Shift the processed audio's pitch up or down" },
        { &Parameters::positionRandomMs, "Introduce randomness to the playback position" },
        { &Parameters::feedback, "Add some of the grain engine's output signal back to the input" },
        { &Parameters::macro1Amount, "this knob controls a profile-specific value" },
        { &Parameters::macro2Amount, "this knob controls a profile-specific value" },
        { &Parameters::macro3Amount, "this knob controls a profile-specific value" },
        { &Parameters::macro4Amount, "this knob controls a profile-specific value" },
        { &Parameters::positionDelayBeatsAmount, "Scale the intensity of the time warping effect by shifting breakpoints along the vertical axis" },
        { &Parameters::positionDelayBeatsRange, "Set the duration of the processing window in beats" },
        { &Parameters::timeWarpQuantization, "Set the resolution of snap points on the graph and the length of steps in step drawing mode" },
        { &Parameters::timeWarpSkewBiNorm, "Change the graph shape by scaling its midpoint left or right from the center position" },
        { &Parameters::wetMix, "Set the blend of dry and processed signal " },
        { &Parameters::outGainDb, "Set Vortelle's global output level" },
    };

    for (auto* parameter : parameters.getAllMPFs())
    {
        SCOPED_TRACE (parameter->getName (1024));
        // Starts from the shared default text and is replaced when the parameter is in the list. A
        // parameter that is not listed must therefore still carry the default, so a description
        // added in the code needs a row here.
        juce::String expected = "this is a description for a component";
        for (const auto& [member, text] : described)
            if (parameters.*member == parameter)
                expected = text;

        EXPECT_EQ (parameter->eduDescription, expected);
        EXPECT_EQ (parameter->eduTitle, "some (optional) title");
        EXPECT_EQ (parameter->eduNote, "this is a (n optional) helpful note for this component");
    }
}

TEST (ParametersOwnership, BuildsAndDestroysOnItsOwn)
{
    TimeInfo timeInfo;
    // Nothing is released in these rounds, so the parameters still belong to Parameters and go
    // with it. Repeating this shows that one object leaves nothing behind that hinders the next.
    for (int i = 0; i < 3; ++i)
    {
        auto parameters = std::make_unique<Parameters> (timeInfo);
        EXPECT_EQ (parameters->getAllMPFs().size(), 84u);
        parameters.reset();
    }
}

TEST (ParametersOwnership, ProcessorsAdoptWhatIsReleasedAndTheRestGoesWithParameters)
{
    TimeInfo timeInfo;
    // Declared before parameters, as the processors own the released parameters and delete them
    // when the test ends.
    tovo::DummyProcessor host, hidden;
    auto parameters = std::make_unique<Parameters> (timeInfo);

    auto released = parameters->releaseHostParameters();
    // The 16 host parameters plus the pitch quantization and ping pong switches. The step editor
    // toggle is not among them and is released by a call of its own.
    ASSERT_EQ (released.size(), 18u);
    for (auto& parameter : released)
        host.addParameter (parameter.release());
    // addParameter takes over a raw pointer, so the unique_ptr has to let go of it; otherwise both
    // would delete the parameter.
    hidden.addParameter (parameters->releaseStepEditorToggle().release());

    // Ownership can be handed over once. A second request gives an empty list or null, so a
    // parameter cannot end up with two owners.
    EXPECT_TRUE (parameters->releaseHostParameters().empty());
    EXPECT_EQ (parameters->releaseStepEditorToggle(), nullptr);

    // The lists and members still point at the released parameters, so they can be read after the
    // hand-over for as long as the adopting processor lives.
    const auto hostMPFs = parameters->getHostMPFs();
    const auto& adopted = host.getParameters();
    ASSERT_EQ (adopted.size(), 18);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (adopted[i], hostMPFs[(size_t) i]);
    // The switches come after the 16 float parameters. A host sees parameters by index, so this
    // order is part of what it relies on.
    EXPECT_EQ (adopted[16], parameters->pitchQuant);
    EXPECT_EQ (adopted[17], parameters->pingPong);
    EXPECT_EQ (hidden.getParameters()[0], parameters->stepEditorToggle);

    // As in the plug-in: the processor's members (Parameters among them) go before its base,
    // which then deletes the adopted parameters.
    auto* pitchQuant = parameters->pitchQuant;
    // Copied out first, because the members holding these pointers disappear with the reset below.
    auto* outGain = parameters->outGainDb;
    parameters.reset();
    // Setting a value must not reach back into the destroyed Parameters. Both parameters now
    // belong to the host processor and have to work without it.
    pitchQuant->setValueNotifyingHost (0.0f);
    outGain->setValueNotifyingHost (0.25f);
    EXPECT_FALSE (pitchQuant->get());
    EXPECT_FLOAT_EQ (valueOf (*outGain), 0.25f);
}

TEST (ParametersGestures, InternalParametersRunGesturesAndTellTheirListeners)
{
    TimeInfo timeInfo;
    Parameters parameters (timeInfo);

    // Adopted by a processor is what the framework requires before a gesture.
    for (auto* parameter : parameters.getNonBasicMPFs())
        EXPECT_GE (parameter->getParameterIndex(), 0) << parameter->getName (1024);

    ParameterRecorder recorder;
    // The parameter outlives nothing but the recorder here: recorder is declared later and
    // destroyed first, so it is removed again at the end of the test.
    parameters.lfo1Rate->addListener (&recorder);

    parameters.lfo1Rate->beginChangeGesture();
    parameters.lfo1Rate->setValueNotifyingHost (0.8f);
    parameters.lfo1Rate->endChangeGesture();

    // The same sequence through the parameter's own gesture calls, which must reach listeners just
    // as the framework's pair above does.
    parameters.lfo1Rate->beginGesture();
    parameters.lfo1Rate->setValueNotifyingHost (0.2f);
    parameters.lfo1Rate->endGesture();

    // True marks a begin and false an end, so the list shows two complete gestures that do not
    // overlap.
    EXPECT_EQ (recorder.gestures, (std::vector<bool> { true, false, true, false }));
    EXPECT_EQ (recorder.valueChanges, 2);
    parameters.lfo1Rate->removeListener (&recorder);
}

TEST (ParametersGestures, HostParametersRunGesturesOnceAdopted)
{
    TimeInfo timeInfo;
    // Declared before parameters so that it is destroyed after it, which matches the order in the
    // plug-in: the adopting processor deletes its parameters last.
    tovo::DummyProcessor host;
    Parameters parameters (timeInfo);
    ParameterRecorder recorder;
    parameters.pitch->addListener (&recorder);

    parameters.pitch->beginGesture(); // not adopted yet: skipped, no assertion
    parameters.pitch->endGesture();
    EXPECT_TRUE (recorder.gestures.empty());

    for (auto& parameter : parameters.releaseHostParameters())
        host.addParameter (parameter.release());

    // The same two calls as before adoption, now with an owner, so they go through to the
    // listener.
    parameters.pitch->beginGesture();
    parameters.pitch->endGesture();
    // One pair only: the gesture skipped earlier was dropped and is not delivered late.
    EXPECT_EQ (recorder.gestures, (std::vector<bool> { true, false }));
    parameters.pitch->removeListener (&recorder);
}
} // namespace
