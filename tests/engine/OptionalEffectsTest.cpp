#include <gtest/gtest.h>

#include "engine/BiquadProcess.h"
#include "engine/BiquadSolver.h"
#include "engine/FreqShiftProcess.h"
#include "engine/MovingBiquadProcess.h"
#include "engine/SRRProcess.h"
#include "tests/engine/GrainRig.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double rate = 44100.0;

// The effect of the given id on a rig's grain, frozen with the rig's first voice.
template <typename Snapshot>
Snapshot& freezeEffect (GrainRig& rig, int id, Rendered_Grain* grain = nullptr)
{
    for (auto& process : rig.engine.grain.audioProcesses)
        if (process->id == id)
            return *static_cast<Snapshot*> (process->freeze (grain, *rig.engine.phasors[0]));
    throw std::logic_error ("no such process");
}

juce::AudioBuffer<float> sine (double frequency, int n, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> b (2, n);
    testsignals::fillSine (b, frequency, rate, amplitude);
    return b;
}

// Runs a snapshot over the buffer in consecutive blocks of the given length, as a grain's
// windows arrive.
void processInBlocks (Rendered_GAudioProcess& snapshot, juce::AudioBuffer<float>& buffer, int block)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        juce::AudioBuffer<float> window (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start,
                                         std::min (block, buffer.getNumSamples() - start));
        snapshot.process (window);
    }
}

double magnitudeFrom (const juce::AudioBuffer<float>& b, int channel, int start, int n, double frequency)
{
    return testsignals::toneMagnitude (b.getReadPointer (channel, start), n, frequency, rate);
}

// The largest difference between two outputs over the larger output's peak.
float differenceOverPeak (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float peak = 0.0f, worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            peak = std::max ({ peak, std::abs (a.getSample (ch, i)), std::abs (b.getSample (ch, i)) });
            worst = std::max (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
        }
    return peak > 0.0f ? worst / peak : worst;
}

bool channelsEqual (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (b.getSample (0, i) != b.getSample (1, i))
            return false;
    return true;
}

// A grain whose phase runs linearly over `length` samples.
Rendered_Grain linearGrain (float length, float startPhase = 0.0f)
{
    Rendered_Grain g;
    g.length = length;
    for (int i = 0; i < Rendered_Grain::maxChunk; ++i)
        g.phases[(size_t) i] = startPhase + (float) i / length;
    return g;
}
}

// --- Sample-rate reducer ------------------------------------------------------------------

TEST (SRRProcess, AReductionOfZeroLeavesTheGrainUnchanged)
{
    GrainRig rig;
    rig.set (rig.parameters.sampleRateReduction, 0.0f);
    rig.set (rig.parameters.sampleRateReductionMix, 1.0f);

    for (int draw = 0; draw < 20; ++draw) // both sides of the random period split
    {
        auto& srr = freezeEffect<Rendered_SRRProcess> (rig, GAudioProcess::srrId);
        EXPECT_EQ (srr.periodLeft, 1.0f);
        EXPECT_EQ (srr.periodRight, 1.0f);

        juce::AudioBuffer<float> noise (2, 300), copy (2, 300);
        testsignals::fillNoise (noise, (uint32_t) draw + 7);
        copy.makeCopyOf (noise);
        processInBlocks (srr, noise, 256);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 300; ++i)
                ASSERT_EQ (noise.getSample (ch, i), copy.getSample (ch, i)) << ch << " " << i;
        srr.release();
    }
}

TEST (SRRProcess, HoldsOnAFractionalGridAndMixesTheHeldSample)
{
    Rendered_SRRProcess srr;
    srr.periodLeft = srr.counterLeft = 2.5f;
    srr.periodRight = srr.counterRight = 4.0f;
    srr.mix = 0.75f;

    juce::AudioBuffer<float> b (2, 12);
    for (int i = 0; i < 12; ++i)
        b.setSample (0, i, (float) i), b.setSample (1, i, (float) i);
    processInBlocks (srr, b, 5); // the state carries over from block to block

    // Left holds at 0, 2.5 -> 3, 5, 7.5 -> 8, 10; right at 0, 4, 8.
    const float heldLeft[12] { 0, 0, 0, 3, 3, 5, 5, 5, 8, 8, 10, 10 };
    const float heldRight[12] { 0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8 };
    for (int i = 0; i < 12; ++i)
    {
        const bool leftHolds = heldLeft[i] == (float) i, rightHolds = heldRight[i] == (float) i;
        EXPECT_FLOAT_EQ (b.getSample (0, i), leftHolds ? (float) i : 0.75f * heldLeft[i] + 0.25f * (float) i) << i;
        EXPECT_FLOAT_EQ (b.getSample (1, i), rightHolds ? (float) i : 0.75f * heldRight[i] + 0.25f * (float) i) << i;
    }
}

TEST (SRRProcess, OneSideGetsTheFullPeriodTheOtherAShortenedOne)
{
    GrainRig rig;
    rig.set (rig.parameters.sampleRateReduction, 0.5f); // 64 samples
    int shortenedLeft = 0;
    for (int draw = 0; draw < 200; ++draw)
    {
        auto& srr = freezeEffect<Rendered_SRRProcess> (rig, GAudioProcess::srrId);
        const float longer = std::max (srr.periodLeft, srr.periodRight);
        const float shorter = std::min (srr.periodLeft, srr.periodRight);
        EXPECT_NEAR (longer, 64.0f, 1e-3f);
        EXPECT_GE (shorter, 64.0f * 0.6f - 1e-3f);
        EXPECT_EQ (srr.counterLeft, srr.periodLeft);
        EXPECT_EQ (srr.counterRight, srr.periodRight);
        shortenedLeft += srr.periodLeft < srr.periodRight;
        srr.release();
    }
    EXPECT_GT (shortenedLeft, 50);
    EXPECT_LT (shortenedLeft, 150);
}

// The hold, sample by sample, as the reducer has always computed it.
struct ReferenceHold
{
    float period, counter, held, mix;

    void run (float* data, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            if (counter >= period)
            {
                counter -= period;
                held = data[i];
            }
            else
            {
                data[i] = mix * held + (1.0f - mix) * data[i];
            }
            counter += 1.0f;
        }
    }
};

// A side that holds every sample is passed over without its loop; the other side, and every
// window after, must still come out to the bit as the hold computes them, negative zeros and
// NaNs included.
TEST (SRRProcess, PassingOverASideThatHoldsEverySampleChangesNoBit)
{
    struct Case
    {
        const char* name;
        float periodLeft, counterLeft, periodRight, counterRight;
        int channels;
    };
    const Case cases[] = {
        { "both sides every sample", 1.0f, 1.0f, 1.0f, 1.0f, 2 },
        { "left every sample, right on a grid", 1.0f, 1.0f, 1.6f, 1.6f, 2 },
        { "left on a grid, right every sample", 3.25f, 3.25f, 1.0f, 1.0f, 2 },
        { "every sample from a counter past the period", 1.0f, 1.75f, 1.0f, 7.0f, 2 },
        { "every sample, mono window", 1.0f, 1.0f, 2.0f, 2.0f, 1 },
    };

    for (const auto& c : cases)
    {
        Rendered_SRRProcess srr;
        srr.periodLeft = c.periodLeft;
        srr.counterLeft = c.counterLeft;
        srr.periodRight = c.periodRight;
        srr.counterRight = c.counterRight;
        srr.mix = 0.625f;
        ReferenceHold reference[2] { { c.periodLeft, c.counterLeft, 0.0f, srr.mix }, { c.periodRight, c.counterRight, 0.0f, srr.mix } };

        juce::AudioBuffer<float> signal (c.channels, 700);
        testsignals::fillNoise (signal, 11);
        signal.setSample (0, 3, -0.0f);
        signal.setSample (0, 4, std::numeric_limits<float>::quiet_NaN());
        juce::AudioBuffer<float> expected;
        expected.makeCopyOf (signal);

        for (int start = 0, block = 37; start < 700; start += block, block = block * 2 % 251 + 1)
        {
            const int n = std::min (block, 700 - start);
            juce::AudioBuffer<float> window (signal.getArrayOfWritePointers(), c.channels, start, n);
            srr.process (window);
            for (int ch = 0; ch < c.channels; ++ch)
                reference[ch].run (expected.getWritePointer (ch, start), n);
        }

        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (std::memcmp (signal.getReadPointer (ch), expected.getReadPointer (ch), 700 * sizeof (float)), 0)
                << c.name << ", channel " << ch;
    }
}

// --- Low-pass -----------------------------------------------------------------------------

TEST (BiquadProcess, LowPassesEachChannelAtTheOnsetsCutoff)
{
    GrainRig rig;
    rig.set (rig.parameters.biquadCutoffHz, (float) (std::log (1000.0 / 20.0) / std::log (1000.0))); // 1 kHz
    rig.set (rig.parameters.biquadQ, 0.375f); // Q 0.7071

    for (const auto& [frequency, low, high] : { std::tuple { 100.0, 0.97, 1.01 }, std::tuple { 10000.0, 0.0, 0.02 } })
    {
        auto& lp = freezeEffect<Rendered_BiquadProcess> (rig, GAudioProcess::biquadId);
        EXPECT_EQ (lp.type, BiquadType::LowPass);
        auto b = sine (frequency, 8820);
        processInBlocks (lp, b, 256);
        const double gain = magnitudeFrom (b, 0, 4410, 4410, frequency) / 0.5;
        EXPECT_GT (gain, low) << frequency;
        EXPECT_LT (gain, high) << frequency;
        EXPECT_TRUE (channelsEqual (b));
        lp.release();
    }
}

TEST (BiquadProcess, AMonoWindowIsFilteredOnChannelZeroOnly)
{
    Rendered_BiquadProcess lp;
    lp.filter.setCoefficients (BiquadSolver::solve (BiquadType::LowPass, rate, 500.0, 0.7071));
    juce::AudioBuffer<float> mono (1, 512);
    testsignals::fillSine (mono, 8000.0, rate);
    lp.process (mono);
    EXPECT_LT (testsignals::rms (mono.getReadPointer (0, 256), 256), 0.01);
}

// --- Frequency shifter --------------------------------------------------------------------

TEST (FreqShiftProcess, HilbertTableIsAnOddBlackmanWindowedTransformer)
{
    const auto& h = Rendered_FreqShiftProcess::hilbertTaps();
    EXPECT_FLOAT_EQ (h[16], 0.6252608f);
    EXPECT_FLOAT_EQ (h[14], -0.6252608f);
    EXPECT_FLOAT_EQ (h[18], 0.1802122f);
    EXPECT_NEAR (h[28], 0.0008206363f, 1e-9f);
    for (int i = 0; i < 31; ++i)
    {
        EXPECT_NEAR (h[(size_t) i], -h[(size_t) (30 - i)], 1e-7f) << i; // single-precision cosines
        if ((i - 15) % 2 == 0)
            { EXPECT_EQ (h[(size_t) i], 0.0f) << i; }
    }
    EXPECT_LT (std::abs (h[0]), 1e-8f);
}

namespace
{
struct ShiftCase
{
    double shift, input, expected, image;
};
}

class FreqShift : public ::testing::TestWithParam<ShiftCase> {};

TEST_P (FreqShift, MovesASineByTheShiftWithItsImageBelowSixtyDecibels)
{
    const auto c = GetParam();
    GrainRig rig;
    rig.set (rig.parameters.freqShift, (float) ((c.shift / 1000.0 + 1.0) / 2.0));
    auto& shifter = freezeEffect<Rendered_FreqShiftProcess> (rig, GAudioProcess::freqShiftId);
    EXPECT_NEAR (shifter.shiftHz, c.shift, 1e-3);
    shifter.shiftHz = (float) c.shift;

    auto b = sine (c.input, 31 + 4410);
    processInBlocks (shifter, b, 256);

    // 4410 samples hold whole cycles of every frequency here, so the tones do not leak.
    for (int ch = 0; ch < 2; ++ch)
    {
        const double wanted = magnitudeFrom (b, ch, 31, 4410, c.expected);
        const double image = magnitudeFrom (b, ch, 31, 4410, c.image);
        const double original = magnitudeFrom (b, ch, 31, 4410, c.input);
        EXPECT_NEAR (wanted, 0.5, 0.01) << ch;
        EXPECT_LT (20.0 * std::log10 (image / wanted), -60.0) << ch;
        EXPECT_LT (20.0 * std::log10 (original / wanted), -60.0) << ch;
    }
    EXPECT_TRUE (channelsEqual (b));
}

INSTANTIATE_TEST_SUITE_P (Cases, FreqShift, ::testing::Values (
    ShiftCase { 100.0, 8000.0, 8100.0, 7900.0 },
    ShiftCase { -100.0, 8000.0, 7900.0, 8100.0 },
    ShiftCase { 100.0, 5000.0, 5100.0, 4900.0 },
    ShiftCase { -100.0, 12000.0, 11900.0, 12100.0 }));

TEST (FreqShiftProcess, TheOscillatorRunsOnAcrossBlockEdges)
{
    // The same bits whatever the block cut: the phase advances once per frame, never per
    // channel, and the oscillator starts from an exact sine and cosine once per grain, then
    // turns on across the windows. At a quarter of the rate every other cosine and every other
    // sine is all but zero, and a signal on the odd samples only lets those tiny values through
    // to the output unrounded: an oscillator started again where a window begins shows there.
    struct Case
    {
        const char* what;
        float shiftHz;
        bool oddSamplesOnly;
    };
    for (const auto& c : { Case { "noise at 237 Hz", 237.0f, false }, Case { "odd samples at a quarter of the rate", (float) (rate / 4.0), true } })
    {
        const auto input = [&c]
        {
            juce::AudioBuffer<float> b (2, 1000);
            testsignals::fillNoise (b, 3);
            if (c.oddSamplesOnly)
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < b.getNumSamples(); i += 2)
                        b.setSample (ch, i, 0.0f);
            return b;
        };
        auto reference = input();
        Rendered_FreqShiftProcess whole;
        whole.shiftHz = c.shiftHz;
        whole.sampleRate = rate;
        processInBlocks (whole, reference, 1000);

        for (int block : { 1, 7, 31, 256 })
        {
            SCOPED_TRACE (testing::Message() << c.what << ", blocks of " << block);
            auto b = input();
            Rendered_FreqShiftProcess cut;
            cut.shiftHz = c.shiftHz;
            cut.sampleRate = rate;
            processInBlocks (cut, b, block);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < 1000; ++i)
                    ASSERT_EQ (b.getSample (ch, i), reference.getSample (ch, i)) << "channel " << ch << ", sample " << i;
            EXPECT_EQ (cut.phase, whole.phase);
        }
    }
}

TEST (FreqShiftProcess, NoShiftLeavesTheGrainUntouchedWithoutDelay)
{
    GrainRig rig;
    rig.set (rig.parameters.freqShift, 0.5f);
    auto& shifter = freezeEffect<Rendered_FreqShiftProcess> (rig, GAudioProcess::freqShiftId);
    auto b = sine (440.0, 300);
    juce::AudioBuffer<float> copy;
    copy.makeCopyOf (b);
    processInBlocks (shifter, b, 256);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ (b.getSample (0, i), copy.getSample (0, i)) << i;
    EXPECT_EQ (shifter.writeIndex, 0);
}

TEST (FreqShiftProcess, AMonoWindowIsShiftedOnChannelZeroOnly)
{
    Rendered_FreqShiftProcess shifter;
    shifter.shiftHz = 100.0f;
    shifter.sampleRate = rate;
    juce::AudioBuffer<float> mono (1, 31 + 4410);
    testsignals::fillSine (mono, 8000.0, rate);
    shifter.process (mono);
    EXPECT_NEAR (testsignals::toneMagnitude (mono.getReadPointer (0, 31), 4410, 8100.0, rate), 0.5, 0.01);
}

// --- Moving band-pass ---------------------------------------------------------------------

namespace
{
Rendered_MovingBiquadProcess bandPass (TimeInfo& info, Rendered_Grain& grain, double centre, double movement, int stages,
                                       double mix = 1.0)
{
    Rendered_MovingBiquadProcess mb (&info);
    mb.centre = centre;
    mb.q = 2.0;
    mb.movement = movement;
    mb.numStages = stages;
    mb.mix = mix;
    mb.gain = 0.0;
    mb.grain = &grain;
    return mb;
}
}

TEST (MovingBiquadProcess, WithoutMovementIsAStaticBandPassAtTheCentre)
{
    TimeInfo info;
    info.sampleRate = (int) rate;
    const double centreHz = 20.0 * std::pow (1000.0, 0.5); // 632 Hz

    for (int stages : { 1, 3 })
    {
        // Two grains with different phases give the same output: the centre does not move.
        auto fast = linearGrain (300.0f), slow = linearGrain (30000.0f, 0.4f);
        auto a = bandPass (info, fast, 0.5, 0.0, stages), b = bandPass (info, slow, 0.5, 0.0, stages);

        for (const auto& [frequency, low, high] : { std::tuple { centreHz, 0.95, 1.02 }, std::tuple { 8000.0, 0.0, 0.05 } })
        {
            a.reset();
            b.reset();
            auto x = sine (frequency, 256 * 20, 0.2f);
            auto y = sine (frequency, 256 * 20, 0.2f);
            for (int block = 0; block < 20; ++block)
            {
                juce::AudioBuffer<float> wx (x.getArrayOfWritePointers(), 2, block * 256, 256);
                juce::AudioBuffer<float> wy (y.getArrayOfWritePointers(), 2, block * 256, 256);
                a.process (wx);
                b.process (wy);
            }
            for (int i = 0; i < x.getNumSamples(); ++i)
                ASSERT_EQ (x.getSample (0, i), y.getSample (0, i)) << i;

            const double gain = magnitudeFrom (x, 0, 256 * 10, 256 * 10, frequency) / 0.2;
            EXPECT_GT (gain, low) << stages << " " << frequency;
            EXPECT_LT (gain, high) << stages << " " << frequency;
            EXPECT_TRUE (channelsEqual (x));
        }
    }
}

TEST (MovingBiquadProcess, TheCentreSweepsWithTheGrainsPhase)
{
    TimeInfo info;
    info.sampleRate = (int) rate;
    // From 20 Hz at the start to 20 kHz at the end: a 200 Hz tone passes early, a 15 kHz one late.
    auto grain = linearGrain (256.0f * 40);
    auto mb = bandPass (info, grain, 0.5, 0.5, 2);
    juce::AudioBuffer<float> b (2, 256 * 40);
    testsignals::fillNoise (b, 11, 0.1f);
    juce::AudioBuffer<float> in;
    in.makeCopyOf (b);
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 256; ++i)
            grain.phases[(size_t) i] = (float) ((block * 256 + i) / (256.0 * 40));
        juce::AudioBuffer<float> w (b.getArrayOfWritePointers(), 2, block * 256, 256);
        mb.process (w);
    }
    const double earlyHigh = magnitudeFrom (b, 0, 256, 2048, 15000.0);
    const double lateHigh = magnitudeFrom (b, 0, 256 * 36, 2048, 15000.0);
    EXPECT_GT (lateHigh, 4.0 * earlyHigh);
}

TEST (MovingBiquadProcess, NoMixOutputsTheDryBlock)
{
    TimeInfo info;
    info.sampleRate = (int) rate;
    auto grain = linearGrain (1000.0f);
    auto mb = bandPass (info, grain, 0.3, 0.4, 8, 0.0);
    juce::AudioBuffer<float> b (2, 256), copy;
    testsignals::fillNoise (b, 5);
    copy.makeCopyOf (b);
    mb.process (b);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            ASSERT_FLOAT_EQ (b.getSample (ch, i), copy.getSample (ch, i));
}

TEST (MovingBiquadProcess, SilenceIsSkippedOnlyWhenBothChannelsAndTheFiltersAreQuiet)
{
    TimeInfo info;
    info.sampleRate = (int) rate;
    auto grain = linearGrain (1000.0f);

    // Silent left, a tone on the right: the right is still filtered.
    auto mb = bandPass (info, grain, 0.5, 0.0, 2);
    auto b = sine (8000.0, 256);
    b.clear (0, 0, 256);
    mb.process (b);
    EXPECT_TRUE (mb.primed);
    EXPECT_LT (testsignals::rms (b.getReadPointer (1, 128), 128), 0.1);

    // Digital silence into decayed filters passes untouched and does no work.
    auto quiet = bandPass (info, grain, 0.5, 0.0, 2);
    juce::AudioBuffer<float> silent (2, 256);
    silent.clear();
    quiet.process (silent);
    EXPECT_EQ (testsignals::rms (silent.getReadPointer (0), 256), 0.0);

    // Silence after sound keeps filtering until the stages have decayed.
    auto ringing = bandPass (info, grain, 0.5, 0.0, 2);
    auto loud = sine (632.0, 256);
    ringing.process (loud);
    juce::AudioBuffer<float> after (2, 256);
    after.clear();
    ringing.process (after);
    EXPECT_GT (testsignals::rms (after.getReadPointer (1), 256), 1e-4);
}

TEST (MovingBiquadProcess, LoudOutputIsHeldBelowTheGuardLevel)
{
    TimeInfo info;
    info.sampleRate = (int) rate;
    auto grain = linearGrain (100000.0f);
    auto mb = bandPass (info, grain, 0.5, 0.0, 1);
    mb.gain = 0.45; // 27 dB
    auto b = sine (632.0, 256 * 40, 0.5f);
    processInBlocks (mb, b, 256);
    EXPECT_TRUE (testsignals::allFinite (b));
    EXPECT_LT (b.getMagnitude (256 * 30, 256 * 10), 2.0f);
    EXPECT_GT (mb.level, 0.5);
}

TEST (MovingBiquadProcess, FreezeReadsTheStagesAndRangesOfItsOnset)
{
    GrainRig rig;
    rig.set (rig.parameters.movingBiquadCascades, 1.0f);
    rig.set (rig.parameters.movingBiquadAmount, 0.5f);
    rig.set (rig.parameters.movingBiquadSkew, 1.0f);
    auto grain = linearGrain (500.0f);
    auto& mb = freezeEffect<Rendered_MovingBiquadProcess> (rig, GAudioProcess::movingBiquadId, &grain);
    EXPECT_EQ (mb.numStages, 8);
    EXPECT_EQ (mb.movement, 0.0);
    EXPECT_EQ (mb.skew, 2.0);
    EXPECT_FALSE (mb.primed);
    EXPECT_EQ (mb.grain, &grain);
}

// --- Against a plain reference ------------------------------------------------------------

namespace
{
// The shifter written out channel by channel, one sample at a time, with fmod on the phase.
juce::AudioBuffer<float> referenceShift (const juce::AudioBuffer<float>& input, double shift, double sampleRate)
{
    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    const auto& h = Rendered_FreqShiftProcess::hilbertTaps();
    float history[2][31] {};
    int write = 0;
    double phase = 0.0;
    const double inc = shift * 6.283185307179586 / sampleRate;
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const int stored = write;
        write = (write + 1) % 31;
        phase = std::fmod (phase + inc, 6.283185307179586);
        if (phase < 0.0)
            phase += 6.283185307179586;
        for (int ch = 0; ch < 2; ++ch)
        {
            history[ch][stored] = input.getSample (ch, i);
            float filtered = 0.0f;
            for (int j = 0; j < 31; ++j)
                filtered += h[(size_t) j] * history[ch][(stored - j + 31) % 31];
            const float delayed = history[ch][(stored - 15 + 31) % 31];
            out.setSample (ch, i, delayed * (float) std::cos (phase) - filtered * (float) std::sin (phase));
        }
    }
    return out;
}

// The moving band-pass written out one sample at a time, each channel through its stages.
// A non-finite wet sample counts as silence and clears the stages at the end of its block.
juce::AudioBuffer<float> referenceBandPass (const juce::AudioBuffer<float>& input, const std::vector<float>& phases,
                                            double centre, double q, double movement, double skew, int stages,
                                            double mix, double gain, double sampleRate, int block = 256)
{
    juce::AudioBuffer<float> out;
    out.makeCopyOf (input);
    double st[16][4] {};
    auto coefficientsAt = [&] (float p)
    {
        const double k = std::pow ((double) p, std::exp2 (skew));
        const double c = std::clamp (centre + movement * (2.0 * k - 1.0), 0.0, 1.0);
        return BiquadSolver::solve (BiquadType::BandPass, sampleRate, 20.0f * std::pow (1000.0f, (float) c), q);
    };
    auto run = [&] (double* s, const BiquadCoefficients& c, float x) -> float
    {
        const double y = c.b0 * x + c.b1 * s[0] + c.b2 * s[1] - c.a1 * s[2] - c.a2 * s[3];
        s[1] = s[0];
        s[0] = x;
        s[3] = s[2];
        s[2] = y;
        return (float) y;
    };

    const auto first = coefficientsAt (phases[0]);
    for (int i = 0; i < 50; ++i)
    {
        float l = (float) ((double) i / 50.0 * input.getSample (0, 0));
        float r = (float) ((double) i / 50.0 * input.getSample (1, 0));
        for (int s = 0; s < stages; ++s)
        {
            l = run (st[2 * s], first, l);
            r = run (st[2 * s + 1], first, r);
        }
    }

    double level = 0.0;
    bool restart = false;
    const double g = std::pow (10.0, ((gain + 1.0) * 60.0 - 60.0) / 20.0);
    for (int i = 0; i < input.getNumSamples(); ++i)
    {
        const auto c = coefficientsAt (phases[(size_t) i]);
        float l = input.getSample (0, i), r = input.getSample (1, i);
        for (int s = 0; s < stages; ++s)
        {
            l = run (st[2 * s], c, l);
            r = run (st[2 * s + 1], c, r);
        }
        if (! std::isfinite (l) || ! std::isfinite (r))
        {
            restart = true;
            l = r = 0.0f;
        }
        l = (float) (l * g);
        r = (float) (r * g);
        const double peak = std::max (std::abs (l), std::abs (r));
        level = peak > level ? 0.99 * level + 0.01 * peak : 0.99999 * level + (1.0 - 0.99999) * peak;
        level = std::max (level, 0.0001);
        if (std::max (0.0, 20.0 * std::log10 (std::max (1e-12, level)) + 60.0) / 60.0 > 0.9)
        {
            l = (float) (l * (0.9 / level));
            r = (float) (r * (0.9 / level));
        }
        out.setSample (0, i, (float) (input.getSample (0, i) * std::cos (mix * 1.570796327) + l * std::sin (mix * 1.570796327)));
        out.setSample (1, i, (float) (input.getSample (1, i) * std::cos (mix * 1.570796327) + r * std::sin (mix * 1.570796327)));
        if (restart && (i + 1) % block == 0)
        {
            std::fill (&st[0][0], &st[0][0] + 16 * 4, 0.0);
            restart = false;
        }
    }
    return out;
}

void expectIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            if (! (std::isnan (a.getSample (ch, i)) && std::isnan (b.getSample (ch, i))))
            {
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << ch << " " << i;
            }
        }
}
}

// The transformer's sums are the reference's to the bit; the oscillator is turned by a rotation
// from an exact sine and cosine at the grain's start, which may round a float sine or cosine the
// other way now and then: within a millionth of the output's peak.
TEST (FreqShiftProcess, AgreesWithTheChannelByChannelResult)
{
    struct Case { double shift, sampleRate; };
    for (const auto& c : { Case { 100.0, rate }, Case { -100.0, rate }, Case { 999.0, rate }, Case { -0.5, rate },
                           Case { -1000.0, 96000.0 }, Case { 333.0, 1.0 } })
        for (const int block : { 1, 3, 100, 256, 700 })
        {
            SCOPED_TRACE (testing::Message() << c.shift << " Hz at " << c.sampleRate << " in blocks of " << block);
            juce::AudioBuffer<float> b (2, 3000);
            testsignals::fillNoise (b, 21);
            const auto expected = referenceShift (b, c.shift, c.sampleRate);
            Rendered_FreqShiftProcess shifter;
            shifter.shiftHz = (float) c.shift;
            shifter.sampleRate = c.sampleRate;
            processInBlocks (shifter, b, block);
            EXPECT_LE (differenceOverPeak (b, expected), 1e-6f);
            EXPECT_EQ (shifter.writeIndex, 3000 % 31);
        }
}

namespace
{
struct BandPassSetting
{
    double centre, q, movement, skew;
    int stages;
    double mix, gain;
};

// A band-pass snapshot with the given setting on a grain of its own, at 48 kHz.
struct BandPassOnGrain
{
    TimeInfo info;
    Rendered_Grain grain;
    Rendered_MovingBiquadProcess mb { &info };

    BandPassOnGrain (const BandPassOnGrain&) = delete;
    BandPassOnGrain& operator= (const BandPassOnGrain&) = delete;

    explicit BandPassOnGrain (const BandPassSetting& c)
    {
        info.sampleRate = 48000;
        mb.centre = c.centre;
        mb.q = c.q;
        mb.movement = c.movement;
        mb.skew = c.skew;
        mb.numStages = c.stages;
        mb.mix = c.mix;
        mb.gain = c.gain;
        mb.grain = &grain;
    }

    // The window of b for block k of the given length, with the grain's phases for it.
    juce::AudioBuffer<float> window (juce::AudioBuffer<float>& b, const std::vector<float>& phases, int k, int block)
    {
        const int start = std::min (k * block, b.getNumSamples());
        const int m = std::min (block, b.getNumSamples() - start);
        std::copy (phases.begin() + start, phases.begin() + start + m, grain.phases.begin());
        return juce::AudioBuffer<float> (b.getArrayOfWritePointers(), b.getNumChannels(), start, m);
    }
};

// Runs the band-pass over the buffer in blocks of the given length, the grain's phases for each
// block at the start of its phase table, as the grain hands them over. Returns the stages' state it leaves.
std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>
runBandPass (juce::AudioBuffer<float>& b, const std::vector<float>& phases, const BandPassSetting& c, int block, bool wideVectors)
{
    BandPassOnGrain g (c);
    g.mb.wideVectors = wideVectors;
    for (int k = 0; k * block < b.getNumSamples(); ++k)
    {
        auto w = g.window (b, phases, k, block);
        g.mb.process (w);
    }
    return g.mb.stages;
}

std::vector<float> rampingPhases (int n)
{
    std::vector<float> phases ((size_t) n);
    for (int i = 0; i < n; ++i)
        phases[(size_t) i] = (float) (i / (double) n);
    return phases;
}

const BandPassSetting bandPassSettings[] {
    { 0.5, 2.0, 0.0, 0.0, 1, 1.0, 0.0 },   { 0.3, 0.7, 0.6, 1.3, 8, 0.7, 0.2 },   { 0.8, 5.0, -0.9, -2.0, 3, 0.25, 0.45 },
    { 0.4, 1.0, 0.5, 0.0, 7, 1.0, 0.45 },  { 0.6, 8.0, 0.0, 1.5, 6, 1.0, 0.1 },   { 0.9, 2.0, 0.5, 0.0, 5, 1.0, 0.1 },
    { 0.2, 0.5, 0.3, -0.7, 2, 0.5, 0.3 },  { 0.45, 3.0, 0.0, 0.0, 8, 1.0, 0.45 }, { 0.7, 1.5, 0.0, 0.0, 4, 0.6, 0.0 },
    { 0.35, 12.0, 0.2, 0.5, 4, 1.0, 0.2 }, { 0.1, 0.9, 0.0, 0.0, 5, 1.0, 0.3 },
};
}

// A static centre keeps the library's solve and gives the reference to the bit; a moving one
// solves its sections with the run solver and its frequencies by exp2, whose few units in the
// last place may turn a float rounding the other way now and then: within a millionth of the
// output's peak. Blocks shorter than the stage count leave stages between samples at a block's
// end; both vector widths must carry them over.
TEST (MovingBiquadProcess, AgreesWithTheSampleBySampleResult)
{
    for (const auto& c : bandPassSettings)
        for (const int block : { 256, 100, 5, 1 })
            for (const bool wide : { true, false })
            {
                SCOPED_TRACE (testing::Message() << c.stages << " stages, movement " << c.movement << ", blocks of "
                                                 << block << (wide ? ", wide" : ", plain"));
                const int n = 256 * 6;
                const auto phases = rampingPhases (n);
                juce::AudioBuffer<float> b (2, n);
                testsignals::fillNoise (b, 31, 0.8f);
                const auto expected = referenceBandPass (b, phases, c.centre, c.q, c.movement, c.skew, c.stages, c.mix,
                                                         c.gain, 48000.0, block);
                runBandPass (b, phases, c, block, wide);

                if (c.movement == 0.0)
                {
                    expectIdentical (b, expected);
                    continue;
                }
                EXPECT_GT (expected.getMagnitude (0, n), 0.01f);
                EXPECT_LE (differenceOverPeak (b, expected), 1e-6f);
            }
}

// A moving grain's sections come from one solver whatever its windows' lengths, also where a
// window is one sample long and its centre cannot move within it: cut anywhere, the same bits,
// in the output and in the stages' state, whose double precision shows a section a unit in the
// last place apart long before a float output does.
TEST (MovingBiquadProcess, GivesTheSameBitsWhereverItsWindowsAreCut)
{
    for (const auto& c : bandPassSettings)
        for (const bool wide : { true, false })
        {
            const int n = 256 * 3;
            const auto phases = rampingPhases (n);
            juce::AudioBuffer<float> whole (2, n);
            testsignals::fillNoise (whole, 41, 0.8f);
            juce::AudioBuffer<float> input;
            input.makeCopyOf (whole);
            const auto wholeStages = runBandPass (whole, phases, c, 256, wide);
            for (const int block : { 1, 2, 5, 100 })
            {
                SCOPED_TRACE (testing::Message() << c.stages << " stages, movement " << c.movement << ", blocks of "
                                                 << block << (wide ? ", wide" : ", plain"));
                juce::AudioBuffer<float> cut;
                cut.makeCopyOf (input);
                const auto cutStages = runBandPass (cut, phases, c, block, wide);
                expectIdentical (cut, whole);
                EXPECT_EQ (std::memcmp (cutStages.data(), wholeStages.data(), sizeof (wholeStages)), 0);
            }
        }
}

// The wide and the plain path do the same operations in the same order: the same bits for every
// stage count, moving or not, mono, and through a non-finite sample and the restart it causes.
TEST (MovingBiquadProcess, BothVectorWidthsGiveTheSameBits)
{
    struct Input { int channels; int badSample; };
    for (const auto& c : bandPassSettings)
        for (const auto& input : { Input { 2, -1 }, Input { 1, -1 }, Input { 2, 700 }, Input { 1, 300 } })
            for (const int block : { 256, 3 })
            {
                SCOPED_TRACE (testing::Message() << c.stages << " stages, movement " << c.movement << ", "
                                                 << input.channels << " channels, bad sample " << input.badSample
                                                 << ", blocks of " << block);
                const int n = 256 * 4;
                const auto phases = rampingPhases (n);
                juce::AudioBuffer<float> wide (input.channels, n);
                testsignals::fillNoise (wide, 7, 0.8f);
                if (input.badSample >= 0)
                    wide.setSample (0, input.badSample, std::numeric_limits<float>::infinity());
                juce::AudioBuffer<float> plain;
                plain.makeCopyOf (wide);
                runBandPass (wide, phases, c, block, true);
                runBandPass (plain, phases, c, block, false);
                expectIdentical (wide, plain);
            }
}

// A mono window is the left channel of a stereo one whose right is silent; an infinite sample
// clears the stages, and the filter starts again from silence.
TEST (MovingBiquadProcess, MonoAndRestartsFollowTheReference)
{
    for (const auto& c : bandPassSettings)
        for (const int badSample : { -1, 200, 1000 })
        {
            SCOPED_TRACE (testing::Message() << c.stages << " stages, movement " << c.movement << ", bad sample "
                                             << badSample);
            const int n = 256 * 5;
            const auto phases = rampingPhases (n);
            juce::AudioBuffer<float> stereo (2, n);
            testsignals::fillNoise (stereo, 3, 0.8f);
            stereo.clear (1, 0, n);
            if (badSample >= 0)
                stereo.setSample (0, badSample, -std::numeric_limits<float>::infinity());
            const auto expected = referenceBandPass (stereo, phases, c.centre, c.q, c.movement, c.skew, c.stages, c.mix,
                                                     c.gain, 48000.0);
            juce::AudioBuffer<float> mono (1, n);
            mono.copyFrom (0, 0, stereo, 0, 0, n);
            runBandPass (mono, phases, c, 256, true);

            // Past the bad sample's block the output is finite again.
            if (badSample >= 0)
            {
                EXPECT_TRUE (std::isfinite (mono.getSample (0, (badSample / 256 + 1) * 256 + 10)));
            }
            if (c.movement == 0.0)
            {
                expectIdentical (mono, expected);
                continue;
            }
            juce::AudioBuffer<float> left (1, n);
            left.copyFrom (0, 0, expected, 0, 0, n);
            for (auto* buffer : { &mono, &left })
                if (badSample >= 0)
                    buffer->setSample (0, badSample, 0.0f);
            EXPECT_LE (differenceOverPeak (mono, left), 1e-6f);
        }
}

// The guard starts to hold where the level follower passes about 0.50119 and lets go where it
// falls back. A tone at the centre of amplitude a keeps the follower within about 0.99 a to a
// (it rises fast on each crest and sinks slowly between): tones that keep it below 0.5 though
// their peaks pass it, between 0.5 and the threshold, crossing the threshold on each crest by a
// little or by more, always above it, or swelling through it and back, come out as the
// sample-by-sample result has them.
TEST (MovingBiquadProcess, ALevelAroundTheGuardsThresholdFollowsTheReference)
{
    struct Level { const char* name; float from, peak; };
    const Level levels[] { { "quiet", 0.49f, 0.49f }, { "peaks above 0.5, level below", 0.503f, 0.503f },
                           { "level between 0.5 and the threshold", 0.5045f, 0.5045f },
                           { "level just crossing the threshold", 0.505f, 0.505f },
                           { "level crossing the threshold", 0.5055f, 0.5055f }, { "level above", 0.515f, 0.515f },
                           { "swelling through", 0.3f, 0.7f } };
    const double centreHz = 20.0 * std::pow (1000.0, 0.5);
    for (const auto& level : levels)
        for (const int stages : { 1, 3 })
            for (const int block : { 256, 37 })
                for (const bool wide : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << level.name << ", " << stages << " stages, blocks of " << block
                                                     << (wide ? ", wide" : ", plain"));
                    const int n = 256 * 24;
                    juce::AudioBuffer<float> b (2, n);
                    for (int i = 0; i < n; ++i)
                    {
                        // Up from `from` to `peak` over the middle third and down again.
                        const double rise = std::clamp (1.0 - std::abs (3.0 * i / n - 1.5), 0.0, 0.5) * 2.0;
                        const double amplitude = level.from + (level.peak - level.from) * rise;
                        const double x = amplitude * std::sin (2.0 * 3.141592653589793 * centreHz * i / 48000.0);
                        b.setSample (0, i, (float) x);
                        b.setSample (1, i, (float) (0.9 * x));
                    }
                    const BandPassSetting setting { 0.5, 4.0, 0.0, 0.0, stages, 0.8, 0.0 };
                    const auto phases = rampingPhases (n);
                    const auto expected = referenceBandPass (b, phases, setting.centre, setting.q, setting.movement,
                                                             setting.skew, stages, setting.mix, setting.gain, 48000.0, block);
                    runBandPass (b, phases, setting, block, wide);
                    expectIdentical (b, expected);
                }
}

// Two grains' band-passes handed over together give each grain, block by block, the bits and the
// state its own process gives: whether the two single still stages share a register, or anything
// (a sweep, more stages, a silent or mono window, a bad sample, windows of other lengths) runs
// them apart.
TEST (MovingBiquadProcess, APairGivesEachGrainTheBitsOfItsOwnProcess)
{
    const BandPassSetting still { 0.5, 2.0, 0.0, 0.0, 1, 1.0, 0.2 }, stillToo { 0.3, 6.0, 0.0, 1.3, 1, 0.6, 0.45 },
        swept { 0.4, 1.0, 0.5, 0.0, 1, 1.0, 0.45 }, threeStages { 0.7, 1.5, 0.0, 0.0, 3, 0.6, 0.0 };
    struct Input { int channels, block, badSample; bool silent; };
    struct Case { const char* name; BandPassSetting first, second; Input one, two; };
    const Case cases[] {
        { "two still stages", still, stillToo, { 2, 256, -1, false }, { 2, 256, -1, false } },
        { "first window longer", still, stillToo, { 2, 256, -1, false }, { 2, 100, -1, false } },
        { "second window longer", stillToo, still, { 2, 7, -1, false }, { 2, 256, -1, false } },
        { "mono beside stereo", still, stillToo, { 1, 256, -1, false }, { 2, 200, -1, false } },
        { "a bad sample in one", still, stillToo, { 2, 256, 300, false }, { 2, 256, -1, false } },
        { "one silent", still, stillToo, { 2, 256, -1, false }, { 2, 256, -1, true } },
        { "one sweeping", still, swept, { 2, 256, -1, false }, { 2, 256, -1, false } },
        { "one with three stages", threeStages, still, { 2, 256, -1, false }, { 2, 64, -1, false } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int n = 256 * 4;
        const auto phases = rampingPhases (n);
        juce::AudioBuffer<float> inputs[2];
        for (int g = 0; g < 2; ++g)
        {
            const Input& in = g == 0 ? c.one : c.two;
            inputs[g].setSize (in.channels, n);
            testsignals::fillNoise (inputs[g], 40 + (uint32_t) g, 0.8f);
            if (in.silent)
                inputs[g].clear();
            if (in.badSample >= 0)
                inputs[g].setSample (0, in.badSample, std::numeric_limits<float>::infinity());
        }

        juce::AudioBuffer<float> paired[2], alone[2];
        for (int g = 0; g < 2; ++g)
        {
            paired[g].makeCopyOf (inputs[g]);
            alone[g].makeCopyOf (inputs[g]);
        }
        BandPassOnGrain pairedFirst (c.first), pairedSecond (c.second), aloneFirst (c.first), aloneSecond (c.second);
        for (int k = 0; k * std::min (c.one.block, c.two.block) < n; ++k)
        {
            auto w1 = pairedFirst.window (paired[0], phases, k, c.one.block);
            auto w2 = pairedSecond.window (paired[1], phases, k, c.two.block);
            Rendered_MovingBiquadProcess::processPair (pairedFirst.mb, w1, pairedSecond.mb, w2);
            auto a1 = aloneFirst.window (alone[0], phases, k, c.one.block);
            auto a2 = aloneSecond.window (alone[1], phases, k, c.two.block);
            aloneFirst.mb.process (a1);
            aloneSecond.mb.process (a2);
        }

        for (int g = 0; g < 2; ++g)
            for (int ch = 0; ch < paired[g].getNumChannels(); ++ch)
                ASSERT_EQ (std::memcmp (paired[g].getReadPointer (ch), alone[g].getReadPointer (ch), (size_t) n * sizeof (float)), 0)
                    << "grain " << g << ", channel " << ch;
        EXPECT_EQ (std::memcmp (pairedFirst.mb.stages.data(), aloneFirst.mb.stages.data(), sizeof (aloneFirst.mb.stages)), 0);
        EXPECT_EQ (std::memcmp (pairedSecond.mb.stages.data(), aloneSecond.mb.stages.data(), sizeof (aloneSecond.mb.stages)), 0);
        EXPECT_EQ (pairedFirst.mb.level, aloneFirst.mb.level);
        EXPECT_EQ (pairedSecond.mb.level, aloneSecond.mb.level);
    }
}

// --- All effects --------------------------------------------------------------------------

class OptionalEffectChunking : public ::testing::TestWithParam<int> {};

// Several voices start grains in the same chunks; neither the order of their onsets nor a
// grain's effect depends on where the host cuts its blocks: the same bits, but for the
// frequency shifter, whose output near silence still differs by a rounding of a few 1e-21.
TEST_P (OptionalEffectChunking, GivesTheSameOutputWhereverTheHostCutsItsBlocks)
{
    const auto setUp = [] (GrainRig& rig)
    {
        rig.engine.grain.setOnOptionalAudioProcesses ({ GetParam() });
        rig.setVoices (3);
        rig.set (rig.parameters.sampleRateReduction, 0.3f);
        rig.set (rig.parameters.freqShift, 0.7f);
        rig.set (rig.parameters.movingBiquadAmount, 1.0f);
    };
    EXPECT_LE (largestChunkingDifference (setUp, 17), GetParam() == GAudioProcess::freqShiftId ? 1.0e-12f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Effects, OptionalEffectChunking,
                          ::testing::Values (GAudioProcess::srrId, GAudioProcess::biquadId,
                                             GAudioProcess::freqShiftId, GAudioProcess::movingBiquadId));
