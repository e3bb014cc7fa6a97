#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "engine/AmpProcess.h"
#include "engine/Bandsplit.h"
#include "engine/BiquadProcess.h"
#include "engine/FreqShiftProcess.h"
#include "engine/MovingBiquadProcess.h"
#include "engine/PanProcess.h"
#include "engine/SRRProcess.h"
#include "engine/TDReadProcess.h"
#include "tests/support/TestSignals.h"
#include "tests/support/ProcessorRender.h"

namespace
{
// A play head the tests steer: tempo, position and transport as a host would report them.
struct FakePlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
};

void renderInBlocks (GranularEffectAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        processor.processBlock (view, midi);
    }
}

// Drives the processor until the bypass fade and any history clearing are over.
void settleBypassed (GranularEffectAudioProcessor& processor)
{
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    int i = 0;
    do
    {
        testsignals::fillNoise (block, (uint32_t) ++i);
        processor.processBlock (block, midi);
    } while (i < 400 && (processor.getBypassRamp().isMoving() || processor.getHistoryClearPosition() >= 0));
    ASSERT_EQ (processor.getBypassRamp().getCurrentValue(), 0.0f);
}
}

TEST (PluginProcessor, ReportsItsHostFacingProperties)
{
    GranularEffectAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vortelle");
    EXPECT_EQ (processor.getLatencySamples(), 5);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_GT (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.dummyProcessor.getNumPrograms(), 0);
    EXPECT_EQ (processor.hiddenParameters.state.getType(), juce::Identifier ("HPARAMS"));
}

TEST (PluginProcessor, EstimatedTimeWarpPatternLengthIsOnePatternInSamples)
{
    struct Case
    {
        double sampleRate, bpm;
        float lengthSetting; // "Time Warp Length", normalised: 0.6 is 4 beats, 0 half a beat
        float samples;
    };
    const Case cases[] = {
        { 48000.0, 120.0, 0.6f, 96000.0f },
        { 44100.0, 130.0, 0.6f, 81415.38f },
        { 48000.0, 120.0, 0.0f, 12000.0f },
        { 96000.0, 60.0, 1.0f, 1536000.0f },
    };

    for (const auto& c : cases)
    {
        GranularEffectAudioProcessor processor;
        processor.prepareToPlay (c.sampleRate, 512);
        processor.timeInfo.bpm = c.bpm;
        processor.parameters.positionDelayBeatsRange->setValueNotifyingHost (c.lengthSetting);
        EXPECT_NEAR (processor.getEstimatedTimeWarpPatternLength(), c.samples, c.samples * 1e-6) << c.sampleRate << " Hz, " << c.bpm << " BPM";
    }
}

TEST (PluginProcessor, AcceptsMonoStereoAndMonoToStereoOnly)
{
    using S = juce::AudioChannelSet;
    const struct { S in, out; bool accepted; } cases[] = {
        { S::mono(), S::mono(), true },
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), true },
        { S::stereo(), S::mono(), false },
        { S::create5point1(), S::create5point1(), false },
        { S::stereo(), S::create5point1(), false },
        { S::stereo(), S::disabled(), false },
        { S::disabled(), S::stereo(), false },
    };

    GranularEffectAudioProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (PluginProcessor, CutsHostBlocksIntoSubBlocksAndAdvancesThePositionAfterEach)
{
    // The phases the wet display receives belong to the last sub-block rendered: their count is
    // its length and their first value the pattern phase at its start, which shows both where
    // the block was cut and that a sub-block renders at its own start position.
    const struct { int blockSize, lastLength, lastStart; } cases[] = {
        { 1000, 232, 768 },
        { 256, 256, 0 },
        { 100, 100, 0 },
        { 253, 253, 0 },
        { 4095, 255, 3840 },
        { 512, 256, 256 },
    };

    for (const auto& c : cases)
    {
        GranularEffectAudioProcessor processor;
        FakePlayHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, c.blockSize);

        juce::AudioBuffer<float> block (2, c.blockSize);
        testsignals::fillNoise (block, 1);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        const double beatsPerSample = 120.0 / 60.0 / 48000.0;
        const auto& phases = processor.getWetPhaseBuffer();
        ASSERT_EQ ((int) phases.size(), c.lastLength) << c.blockSize;
        const auto expected = (float) std::fmod ((double) processor.parameters.timeWarp.solvePhaseFromPpq (c.lastStart * beatsPerSample), 1.0);
        EXPECT_FLOAT_EQ (phases.front(), expected) << c.blockSize;
        EXPECT_NEAR (processor.timeInfo.ppqPosition, c.blockSize * beatsPerSample, 1e-12) << c.blockSize;
        EXPECT_EQ (processor.timeInfo.samplesProcessed, (double) c.blockSize);
        processor.setPlayHead (nullptr);
    }
}

TEST (PluginProcessor, IgnoresTempoAndPositionsAHostGetsWrong)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double bpm, ppq; } cases[] = { { 0.0, 4.0 }, { -120.0, 4.0 }, { nan, nan }, { inf, -inf } };

    for (const auto& c : cases)
    {
        GranularEffectAudioProcessor processor;
        FakePlayHead head;
        processor.setPlayHead (&head);
        processor.prepareToPlay (48000.0, 64);
        juce::AudioBuffer<float> block (2, 64);
        block.clear();
        juce::MidiBuffer midi;
        processor.processBlock (block, midi); // valid: 120 BPM at 0

        head.bpm = c.bpm;
        head.ppq = c.ppq;
        processor.processBlock (block, midi);

        EXPECT_EQ (processor.timeInfo.bpm, 120.0);
        EXPECT_TRUE (std::isfinite (processor.timeInfo.ppqPosition));
        processor.setPlayHead (nullptr);
    }
}

TEST (PluginProcessor, TakesASampleRateNoAudioDeviceRunsAtAsTheDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double rate : { nan, 0.0, -48000.0, 1.0e12, 3.0e9 })
    {
        GranularEffectAudioProcessor processor;
        processor.prepareToPlay (rate, 64);
        EXPECT_EQ (processor.timeInfo.sampleRate, 44100) << rate;
        EXPECT_EQ (processor.getBypassRamp().getStepsToTarget(), 2205) << rate;
    }
}

TEST (PluginProcessor, BypassedOutputIsTheInputFiveSamplesLate)
{
    for (const auto& [inputs, outputs] : { std::pair { 2, 2 }, std::pair { 1, 2 }, std::pair { 1, 1 } })
    {
        GranularEffectAudioProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputs));
        layout.outputBuses.add (juce::AudioChannelSet::canonicalChannelSet (outputs));
        ASSERT_TRUE (processor.setBusesLayout (layout));
        processor.prepareToPlay (48000.0, 300);
        settleBypassed (processor);

        juce::AudioBuffer<float> input (2, 3000);
        testsignals::fillNoise (input, 9);
        juce::AudioBuffer<float> buffer (input);
        renderInBlocks (processor, buffer, 300);

        for (int ch = 0; ch < outputs; ++ch)
            for (int i = 5; i < 3000; ++i)
                ASSERT_EQ (buffer.getSample (ch, i), input.getSample (0 + (inputs == 1 ? 0 : ch), i - 5))
                    << inputs << " in, " << outputs << " out, channel " << ch << ", sample " << i;
    }
}

TEST (PluginProcessor, BypassFadeTakesFiftyMillisecondsAndReversesFromWhereItIs)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 100);
    EXPECT_EQ (processor.getBypassRamp().getStepsToTarget(), 2400);

    juce::AudioBuffer<float> block (2, 100);
    juce::MidiBuffer midi;
    block.clear();
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.getBypassRamp().getCurrentValue(), 1.0f);

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    for (int i = 0; i < 12; ++i)
        processor.processBlock (block, midi);
    EXPECT_NEAR (processor.getBypassRamp().getCurrentValue(), 1.0f - 1200.0f / 2400.0f, 1e-4);

    // Switching back mid-fade starts a new 2400-step ramp from the current value.
    processor.bypassParameter->setValueNotifyingHost (0.0f);
    processor.processBlock (block, midi);
    const float expected = 0.5f + 100.0f * (0.5f / 2400.0f);
    EXPECT_NEAR (processor.getBypassRamp().getCurrentValue(), expected, 1e-4);

    for (int i = 0; i < 22; ++i)
        processor.processBlock (block, midi);
    EXPECT_TRUE (processor.getBypassRamp().isMoving());
    processor.processBlock (block, midi);
    EXPECT_FALSE (processor.getBypassRamp().isMoving());
    EXPECT_EQ (processor.getBypassRamp().getCurrentValue(), 1.0f);
}

TEST (PluginProcessor, FadeOutputIsALinearMixOfWetAndDelayedDry)
{
    // Two identical instances hear the same input; one of them is bypassed. The fading one
    // must give, sample for sample, d x (the other's wet output) + (1 - d) x (input 5 late).
    GranularEffectAudioProcessor fading, reference;
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> input (2, 2400);

    for (auto* p : { &fading, &reference })
        p->prepareToPlay (48000.0, 2400);

    for (int round = 0; round < 2; ++round)
    {
        testsignals::fillNoise (input, (uint32_t) round + 1);
        juce::AudioBuffer<float> a (input), b (input);
        fading.processBlock (a, midi);
        reference.processBlock (b, midi);
    }

    fading.bypassParameter->setValueNotifyingHost (1.0f);
    juce::AudioBuffer<float> previous (input);
    testsignals::fillNoise (input, 3);
    juce::AudioBuffer<float> faded (input), wet (input);
    fading.processBlock (faded, midi);
    reference.processBlock (wet, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2400; ++i)
        {
            const float d = 1.0f - (float) (i + 1) / 2400.0f;
            const float dry = i >= 5 ? input.getSample (ch, i - 5) : previous.getSample (ch, 2395 + i);
            ASSERT_NEAR (faded.getSample (ch, i), d * wet.getSample (ch, i) + (1.0f - d) * dry, 1e-4f) << "channel " << ch << ", sample " << i;
        }
}

// Outside a narrowed band the wet and the dry path carry the same signal: it passes at its own
// level at every Wet Mix, and as late as the latency the host is told, like the grains and the
// dry path. Two copies meeting a few samples apart would comb-filter it, and two copies added
// in time at equal-power gains would lift it by up to 3 dB between the ends.
TEST (PluginProcessor, TheBandOutsideTheProcessedRangePassesAtItsLevelAndOnTimeAtEveryWetMix)
{
    const auto cutoff = [] (double hz) { return (float) (std::log (hz / 20.0) / std::log (1000.0)); };
    const auto setBand = [&cutoff] (Parameters& p)
    {
        p.bandsplitLowCutoff->setValueNotifyingHost (cutoff (300.0));
        p.bandsplitHighCutoff->setValueNotifyingHost (cutoff (1000.0));
    };

    for (const double sampleRate : { 44100.0, 96000.0 })
    {
        // One tone below the band and one above it, where copies 5 samples apart cancel.
        const double tones[] { 60.0, sampleRate / 10.0 };
        juce::AudioBuffer<float> input (2, (int) (0.3 * sampleRate)), tone (2, input.getNumSamples());
        input.clear();
        for (const double frequency : tones)
        {
            testsignals::fillSine (tone, frequency, sampleRate, 0.25f);
            for (int ch = 0; ch < 2; ++ch)
                input.addFrom (ch, 0, tone, ch, 0, tone.getNumSamples());
        }
        // Past the filters' settling: a whole number of periods of both tones.
        const int from = (int) (0.1 * sampleRate), count = input.getNumSamples() - from;

        for (const float wetMix : { 0.0f, 0.2f, 0.5f, 0.8f, 1.0f })
        {
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, Wet Mix " + std::to_string (wetMix));
            GranularEffectAudioProcessor processor;
            setBand (processor.parameters);
            processor.parameters.wetMix->setValueNotifyingHost (wetMix);
            processor.prepareToPlay (sampleRate, 256);
            juce::AudioBuffer<float> output (input);
            renderInBlocks (processor, output, 256);

            for (int ch = 0; ch < 2; ++ch)
                for (const double frequency : tones)
                {
                    const double in = testsignals::toneMagnitude (input.getReadPointer (ch, from), count, frequency, sampleRate);
                    const double out = testsignals::toneMagnitude (output.getReadPointer (ch, from), count, frequency, sampleRate);
                    EXPECT_NEAR (20.0 * std::log10 (out / in), 0.0, 0.5) << "channel " << ch << ", " << frequency << " Hz";
                }

            if (wetMix < 1.0f)
                continue;

            // Fully wet, the output is the outside band and what the grains make of the tones'
            // faint share of the band: it matches the input through the same crossover exactly
            // the latency late, and no other delay comes near.
            TimeInfo info;
            info.sampleRate = (int) sampleRate;
            Bandsplit outside (info, *processor.parameters.bandsplitLowCutoff, *processor.parameters.bandsplitHighCutoff,
                               BandsplitTarget::Outside);
            juce::AudioBuffer<float> band (input);
            for (int pos = 0; pos < band.getNumSamples(); pos += 256)
            {
                juce::AudioBuffer<float> view (band.getArrayOfWritePointers(), 2, pos, juce::jmin (256, band.getNumSamples() - pos));
                outside.render (view);
            }

            const auto residual = [&] (int lag)
            {
                double sum = 0.0;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = from; i < input.getNumSamples(); ++i)
                        sum += juce::square ((double) output.getSample (ch, i) - band.getSample (ch, i - lag));
                return std::sqrt (sum / (2.0 * count));
            };
            int bestLag = 0;
            for (int lag = 1; lag <= 4 * processor.getLatencySamples(); ++lag)
                if (residual (lag) < residual (bestLag))
                    bestLag = lag;
            EXPECT_EQ (bestLag, processor.getLatencySamples());
            EXPECT_LT (residual (bestLag), 0.1 * testsignals::rms (band.getReadPointer (0, from), count));
        }
    }
}

TEST (PluginProcessor, FullBypassClearsTheHistoryOnceInSlicesAndKeepsTheWetPathOffUntilDone)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    testsignals::fillNoise (block, 2);
    constexpr int blocksBefore = 200; // about 2 s: several slices to clear
    for (int i = 0; i < blocksBefore; ++i)
        processor.processBlock (block, midi);

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    int blocks = 0;
    while (processor.getHistoryClearPosition() < 0 && blocks < 100)
    {
        processor.processBlock (block, midi);
        ++blocks;
    }
    ASSERT_GE (processor.getHistoryClearPosition(), 0);

    // Switching bypass off does not bring the wet path back while the clearing runs.
    processor.bypassParameter->setValueNotifyingHost (0.0f);
    const int written = processor.getHistoryClearEnd();
    int slices = 1;
    while (processor.getHistoryClearPosition() >= 0)
    {
        EXPECT_EQ (processor.getBypassRamp().getCurrentValue(), 0.0f);
        processor.processBlock (block, midi);
        ++slices;
        ASSERT_LT (slices, 1000);
    }
    // One slice of 16384 samples per block, over what the input wrote before the bypass, not
    // the whole 20 s: the rest of the rings was never written.
    EXPECT_EQ (processor.circularBuffer.getLength(), 960000);
    EXPECT_EQ (written, (blocks + blocksBefore) * 512);
    EXPECT_EQ (slices, (written + 16383) / 16384);
    EXPECT_EQ (processor.circularBuffer.getWrittenLength(), 0);
    const auto& live = processor.circularBuffer.getLiveBuffer();
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (live.getMagnitude (ch, 0, live.getNumSamples()), 0.0f);

    processor.processBlock (block, midi);
    EXPECT_TRUE (processor.getBypassRamp().isMoving());
    EXPECT_EQ (processor.getBypassRamp().getTargetValue(), 1.0f);
}

TEST (PluginProcessor, TheNonGranularWarpRunsInTheWetPathAndTheHistoryClearingEmptiesIt)
{
    GranularEffectAudioProcessor processor;
    processor.parameters.ngTimeWarpOnOff->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (processor.parameters.timeWarp.formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } }));
    processor.prepareToPlay (96000.0, 512);
    EXPECT_EQ (processor.ngTimeWarp.getLength(), 480000); // five seconds at the running rate

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
    {
        testsignals::fillNoise (block, (uint32_t) i + 1);
        processor.processBlock (block, midi);
    }
    EXPECT_EQ (processor.ngTimeWarp.getWriteIndex(), 20 * 512);

    settleBypassed (processor);
    EXPECT_EQ (processor.ngTimeWarp.getWriteIndex(), 0);

    // Reading a whole pattern back finds only silence.
    juce::AudioBuffer<float> chunk (2, 256);
    testsignals::fillNoise (chunk, 99);
    processor.ngTimeWarp.render (chunk);
    EXPECT_EQ (chunk.getMagnitude (0, 256), 0.0f);
}

TEST (PluginProcessor, PrepareStartsInTheStateTheSwitchesAskForWithoutAFade)
{
    GranularEffectAudioProcessor processor;
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_FALSE (processor.getBypassRamp().isMoving());
    EXPECT_EQ (processor.getBypassRamp().getCurrentValue(), 0.0f);

    processor.bypassParameter->setValueNotifyingHost (0.0f);
    processor.prepareToPlay (44100.0, 512);
    EXPECT_EQ (processor.getBypassRamp().getCurrentValue(), 1.0f);
    EXPECT_EQ (processor.timeInfo.sampleRate, 44100);
}

TEST (PluginProcessor, NonFiniteInputNeverReachesTheOutput)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (int round = 0; round < 40; ++round)
    {
        testsignals::fillNoise (block, (uint32_t) round + 1);
        block.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        block.setSample (1, 20, std::numeric_limits<float>::infinity());
        if (round == 10) processor.bypassParameter->setValueNotifyingHost (1.0f);
        processor.processBlock (block, midi);
        ASSERT_TRUE (testsignals::allFinite (block)) << "block " << round;
    }
}

// The safety limiter drops what is not a number; a user may switch it off. An input sample near
// the largest float is finite, but the band split's sum and the output gain carry it beyond.
TEST (PluginProcessor, WithTheSafetyLimiterOffNoFiniteInputMakesTheOutputNonFinite)
{
    constexpr float largest = std::numeric_limits<float>::max();
    for (const float wetMix : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (wetMix);
        GranularEffectAudioProcessor processor;
        processor.setUseSafetyLimiter (false);
        processor.parameters.wetMix->setValueNotifyingHost (wetMix);
        processor.parameters.outGainDb->setValueNotifyingHost (1.0f);
        processor.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        for (int round = 0; round < 20; ++round)
        {
            testsignals::fillSine (block, 220.0, 48000.0, 0.5f, round * 512);
            if (round == 2)
                for (int i = 100; i < 104; ++i)
                    block.setSample (i % 2, i, i < 102 ? largest : -largest);
            processor.processBlock (block, midi);
            ASSERT_TRUE (testsignals::allFinite (block)) << "block " << round;
        }
    }
}

TEST (PluginProcessor, TimeWarpPhaseFeedFollowsThePatternOnlyWhilePlayingAndStaysSmoothAfterAnHour)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (44100.0, 256);
    processor.timeInfo.bpm = 130.0;

    processor.timeInfo.ppqPosition = 1.0;
    processor.timeInfo.isPlaying = false;
    processor.updatePhaseBuffers (256);
    for (float phase : processor.getWetPhaseBuffer())
        ASSERT_EQ (phase, 0.0f);

    // An hour in, straddling the end of a 4-beat pattern: the phase wraps once and every
    // sample step is the same.
    const double beatsPerSample = 130.0 / 60.0 / 44100.0;
    processor.timeInfo.isPlaying = true;
    processor.timeInfo.ppqPosition = 7804.0 - 100.0 * beatsPerSample;
    processor.updatePhaseBuffers (256);

    const auto& phases = processor.getWetPhaseBuffer();
    ASSERT_EQ (phases.size(), 256u);
    for (size_t i = 0; i < phases.size(); ++i)
    {
        const double expected = std::fmod (processor.timeInfo.ppqPosition + (double) i * beatsPerSample, 4.0) / 4.0;
        ASSERT_NEAR (phases[i], expected, 2e-6) << i;
    }
}

namespace
{
// A busy but static engine setting: several voices, scatter, correlation and feedback.
void setBusyEngine (GranularEffectAudioProcessor& processor)
{
    auto& p = processor.parameters;
    p.numVoices->setValueNotifyingHost (2.0f / 7.0f);
    p.sizeFactor->setValueNotifyingHost (0.5f);
    p.positionRandomMs->setValueNotifyingHost (0.4f);
    p.autocorrelate->setValueNotifyingHost (1.0f);
    p.feedback->setValueNotifyingHost (0.6f);
    p.feedbackTime->setValueNotifyingHost (0.25f);
    p.pitch->setValueNotifyingHost (0.6f);
}
}

class PluginProcessorBlockSize : public ::testing::TestWithParam<int> {};

TEST_P (PluginProcessorBlockSize, GivesTheSameOutputAsBlocksOf256ForStaticSettings)
{
    juce::AudioBuffer<float> input (2, 22050);
    testsignals::fillNoise (input, 5);

    juce::AudioBuffer<float> outputs[2] { input, input };
    const int sizes[2] { 256, GetParam() };
    for (int k = 0; k < 2; ++k)
    {
        GranularEffectAudioProcessor processor;
        setBusyEngine (processor);
        processor.prepareToPlay (44100.0, sizes[k]);
        renderInBlocks (processor, outputs[k], sizes[k]);
    }

    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = std::max (worst, (double) std::abs (outputs[0].getSample (ch, i) - outputs[1].getSample (ch, i)));
    EXPECT_EQ (worst, 0.0);
    EXPECT_GT (testsignals::rms (outputs[0].getReadPointer (0, 11025), 11025), 0.01);
}

INSTANTIATE_TEST_SUITE_P (Sizes, PluginProcessorBlockSize, ::testing::Values (1, 255, 257, 1000));

struct EngineExtreme
{
    const char* name;
    std::vector<std::pair<int, float>> settings; // parameter id, normalised value
};

class PluginProcessorExtremes : public ::testing::TestWithParam<EngineExtreme> {};

TEST_P (PluginProcessorExtremes, OutputStaysFiniteAtCommonSampleRates)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        GranularEffectAudioProcessor processor;
        for (const auto& [id, value] : GetParam().settings)
            processor.parameters.getMPFById (id)->setValueNotifyingHost (value);
        processor.prepareToPlay (rate, 512);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) rate / 2; done += 512)
        {
            testsignals::fillNoise (block, (uint32_t) done + 1, 0.9f);
            processor.processBlock (block, midi);
            ASSERT_TRUE (testsignals::allFinite (block)) << rate << " Hz, sample " << done;
            ASSERT_LT (block.getMagnitude (0, 512), 4.0f) << rate << " Hz, sample " << done;
        }
    }
}

// Ids: 1 Resolution, 2 Pitch, 3 sizeFactor, 4 position delay beats, 5 Scatter, 6 num voices,
// 8 Time Warp Length, 12 Feedback, 13 autocorrelate, 25 pitch movement, 31 rev on pitch up,
// 32 always rev, 40 feedback time, 75 limiter 1 pregain, 77 raw read rate, 83 correlation quality.
INSTANTIATE_TEST_SUITE_P (Settings, PluginProcessorExtremes, ::testing::Values (
    EngineExtreme { "Densest", { { 6, 1.0f }, { 3, 1.0f }, { 1, 1.0f }, { 13, 1.0f }, { 83, 1.0f } } },
    EngineExtreme { "FastestReads", { { 2, 1.0f }, { 77, 1.0f }, { 25, 1.0f }, { 3, 1.0f }, { 6, 1.0f }, { 31, 1.0f } } },
    EngineExtreme { "SlowBackwardsAndFarBack", { { 2, 0.0f }, { 77, 0.0f }, { 32, 1.0f }, { 8, 1.0f }, { 4, 1.0f }, { 5, 1.0f }, { 1, 0.0f } } },
    EngineExtreme { "FullFeedbackAndPreGain", { { 12, 1.0f }, { 40, 0.0f }, { 75, 1.0f }, { 6, 1.0f } } },
    EngineExtreme { "LeastSimilarMatch", { { 13, 1.0f }, { 83, 0.0f }, { 6, 0.5f } } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (PluginProcessor, HistoryClearingReturnsEveryLiveGrainToItsPool)
{
    GranularEffectAudioProcessor processor;
    auto& p = processor.parameters;
    p.numVoices->setValueNotifyingHost (1.0f);
    p.sizeFactor->setValueNotifyingHost (1.0f);
    p.rateHz->setValueNotifyingHost (0.5f); // 32 Hz: about 56 grains alive
    processor.prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    for (int i = 0; i < 200; ++i)
    {
        testsignals::fillNoise (block, (uint32_t) i + 1);
        processor.processBlock (block, midi);
    }
    ASSERT_GT (processor.grainEngine.liveGrains.size(), 32u);

    settleBypassed (processor);
    EXPECT_TRUE (processor.grainEngine.liveGrains.empty());
    EXPECT_EQ (processor.grainEngine.grain.pool.numFree(), 500u);
    // Every process runs on a fresh processor, the optional effects too; each pool is whole again.
    auto& processes = processor.grainEngine.grain.audioProcesses;
    ASSERT_EQ (processes.size(), 7u);
    EXPECT_EQ (dynamic_cast<TDReadProcess&> (*processes[0]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<PanProcess&> (*processes[1]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<SRRProcess&> (*processes[2]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<BiquadProcess&> (*processes[3]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<FreqShiftProcess&> (*processes[4]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<MovingBiquadProcess&> (*processes[5]).pool.numFree(), 500u);
    EXPECT_EQ (dynamic_cast<AmpProcess&> (*processes[6]).pool.numFree(), 500u);
}

// A host may render, save or open the window before prepareToPlay; the histories are made only
// there, at the rate it gives.
TEST (PluginProcessor, BeforePrepareHoldsNoHistoryAndRendersSilence)
{
    GranularEffectAudioProcessor processor;
    EXPECT_EQ (processor.circularBuffer.getLength(), 0);
    EXPECT_EQ (processor.ngTimeWarp.getLength(), 0);

    struct Case
    {
        int channels, samples;
    };
    for (const auto c : { Case { 2, 512 }, Case { 1, 100 }, Case { 2, 4096 }, Case { 2, 0 } })
    {
        juce::AudioBuffer<float> block (c.channels, c.samples);
        testsignals::fillNoise (block, 5);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);
        processor.processBlockBypassed (block, midi);
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_EQ (block.getMagnitude (ch, 0, c.samples), 0.0f) << c.channels << " x " << c.samples;
    }

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    EXPECT_GT (state.getSize(), 0u);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (processor.circularBuffer.getLength(), 960000);
    EXPECT_EQ (processor.ngTimeWarp.getLength(), 240000);
    juce::AudioBuffer<float> block (2, 512);
    testsignals::fillNoise (block, 6);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.circularBuffer.getWrittenLength(), 512);
}

// A host's reset() comes without a new prepareToPlay (a VST3 host's setProcessing (false)): what
// follows sounds as a new instance would, with the parameters as they are.
TEST (PluginProcessor, AHostResetStartsAsAFreshInstanceWould)
{
    constexpr double rate = 48000.0;
    const auto setUp = [] (GranularEffectAudioProcessor& processor)
    {
        auto& p = processor.parameters;
        p.feedback->setValueNotifyingHost (1.0f);
        p.numVoices->setValueNotifyingHost (3.0f / 7.0f);
        p.positionRandomMs->setValueNotifyingHost (0.5f); // scatter draws at every grain
        p.pitchMovement->setValueNotifyingHost (0.3f);
        processor.setPlayConfigDetails (2, 2, rate, 512);
        processor.prepareToPlay (rate, 512);
    };
    const auto play = [] (GranularEffectAudioProcessor& processor, juce::AudioBuffer<float>& signal)
    {
        juce::MidiBuffer midi;
        for (int pos = 0; pos < signal.getNumSamples(); pos += 512)
        {
            juce::AudioBuffer<float> view (signal.getArrayOfWritePointers(), 2, pos, juce::jmin (512, signal.getNumSamples() - pos));
            processor.processBlock (view, midi);
        }
    };
    const auto silenceThenDrums = []
    {
        // Two seconds of silence, then the drums from where the loop then is.
        juce::AudioBuffer<float> signal (2, (int) (3.0 * rate));
        testsignals::fillDrumLoop (signal, rate, 120.0);
        signal.clear (0, (int) (2.0 * rate));
        return signal;
    };

    GranularEffectAudioProcessor fresh, played;
    setUp (fresh);
    setUp (played);
    auto expected = silenceThenDrums();
    play (fresh, expected);

    juce::AudioBuffer<float> before (2, (int) (5.0 * rate));
    testsignals::fillDrumLoop (before, rate, 120.0);
    play (played, before);
    played.reset();
    auto heard = silenceThenDrums();
    play (played, heard);

    EXPECT_EQ (heard.getMagnitude (0, (int) (2.0 * rate)), 0.0f) << "the silence after the reset";
    EXPECT_EQ (testsignals::largestDifference (heard, expected, 0, expected.getNumSamples()), 0.0f);
}

// A host that moves to another sample rate prepares again, with or without releaseResources
// between. What the filters, delays and limiters held of the old stream belongs to the old rate:
// carried into the new one it rang out as a full-scale burst, and the safety limiter then held
// the level down for a second.
TEST (PluginProcessor, ANewSampleRateStartsAsAFreshInstanceWouldWithoutABurst)
{
    struct Case
    {
        double from, to;
        bool release;
    };
    for (const auto c : { Case { 8000.0, 384000.0, false }, Case { 22050.0, 192000.0, true }, Case { 192000.0, 44100.0, false } })
    {
        SCOPED_TRACE (juce::String (c.from) + " Hz to " + juce::String (c.to) + (c.release ? " Hz, released between" : " Hz"));
        const auto sine = [] (double rate, double seconds)
        {
            juce::AudioBuffer<float> signal (2, (int) (rate * seconds));
            testsignals::fillSine (signal, 220.0, rate, 0.5f);
            return signal;
        };

        // At Wet Mix 0 only the band-split dry path and the limiter sound: the same in both.
        GranularEffectAudioProcessor moved, fresh;
        for (auto* processor : { &moved, &fresh })
            processor->parameters.wetMix->setValueNotifyingHost (0.0f);

        renderThrough (moved, sine (c.from, 0.25), c.from, 512);
        if (c.release)
            moved.releaseResources();
        const auto afterMove = renderThrough (moved, sine (c.to, 0.5), c.to, 512);
        const auto expected = renderThrough (fresh, sine (c.to, 0.5), c.to, 512);

        // The band split's own onset lifts the first peaks of a sine that starts at once.
        EXPECT_LT (afterMove.getMagnitude (0, afterMove.getNumSamples()), 0.6f);
        EXPECT_LT (testsignals::largestDifference (afterMove, expected, 0, expected.getNumSamples()), 1.0e-4f);
    }
}
