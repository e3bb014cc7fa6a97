#include <gtest/gtest.h>

#include "engine/BiquadSolver.h"
#include "engine/DCOffsetRemoval.h"
#include "engine/DSPLimiter.h"
#include "engine/SafetyHighpass.h"
#include "engine/Rendered_Grain.h"
#include "engine/StereoBiquadRun.h"
#include "tests/engine/GrainRig.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>

namespace
{
juce::AudioBuffer<float> stereoNoise (int samples, uint32_t seed)
{
    juce::AudioBuffer<float> b (2, samples);
    testsignals::fillNoise (b, seed);
    return b;
}

int peakIndex (const juce::AudioBuffer<float>& b, int channel, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (b.getSample (channel, i)) > std::abs (b.getSample (channel, best)))
            best = i;
    return best;
}

// Energy of a signal within a band, by Goertzel filters at every whole hertz (1 s of data at an
// integer rate, so every bin is exact). Grains restart the phase of a pitched tone at every
// onset, which spreads it into lines spaced by the grain rate: a band catches them all.
double bandEnergy (const float* data, int sampleRate, double low, double high)
{
    double energy = 0.0;
    for (int f = (int) low; f <= (int) high; ++f)
    {
        const double coefficient = 2.0 * std::cos (6.283185307179586 * f / sampleRate);
        double s1 = 0.0, s2 = 0.0;
        for (int i = 0; i < sampleRate; ++i)
        {
            const double s0 = data[i] + coefficient * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        energy += s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    }
    return energy;
}

double peak (const juce::AudioBuffer<float>& b, int from, int to)
{
    double p = 0.0;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = from; i < to; ++i)
            p = std::max (p, (double) std::abs (b.getSample (ch, i)));
    return p;
}
}

// --- Transparency -------------------------------------------------------------------------

TEST (GrainEngine, NeutralSettingGivesTheCleanedInputFiveSamplesLate)
{
    GrainRig rig;
    rig.setNeutral();

    // Silence while the first grains fade in, so the cleaning filters of both paths start the
    // noise from the same state.
    auto input = stereoNoise (44100, 3);
    input.clear (0, 2000);
    const auto output = rig.render (input);

    // The input as it enters the history (both channels at 0.7071), read 5 samples later,
    // panned to the centre (0.7071 again), then cleaned as the history cleans the grain sum.
    const float entry = std::cos (0.5f * 1.570796327f);
    const float centre[] = { std::cos (0.5f * 1.5707963705062866f), std::sin (0.5f * 1.5707963705062866f) };
    juce::AudioBuffer<float> expected (2, input.getNumSamples());
    expected.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 5; i < input.getNumSamples(); ++i)
            expected.setSample (ch, i, input.getSample (ch, i - 5) * entry * centre[ch]);

    DCOffsetRemoval dc;
    SafetyHighpass highpass (rig.timeInfo);
    DSPLimiter limiter (rig.timeInfo, rig.parameters.limiter1PreGainDb, rig.parameters.limiter1ThresholdDb);
    expected = blockresponse::renderInChunks ([&] (auto& chunk)
    {
        dc.render (chunk);
        highpass.render (chunk);
        limiter.render (chunk);
    }, expected);

    double worst = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            worst = std::max (worst, (double) std::abs (output.getSample (ch, i) - expected.getSample (ch, i)));
    EXPECT_LT (worst, 1e-4);
}

// --- Scheduling ---------------------------------------------------------------------------

struct DensityCase
{
    int voices;
    double rateHz;
    double size;
};

class GrainEngineDensity : public ::testing::TestWithParam<DensityCase> {};

TEST_P (GrainEngineDensity, OnsetsPerSecondAreVoicesTimesRateAndLiveGrainsVoicesTimesSize)
{
    const auto c = GetParam();
    GrainRig rig;
    rig.setVoices (c.voices);
    rig.setRateHz (c.rateHz);
    rig.setSize (c.size);

    int onsets = 0, grainsMade = 0;
    for (auto& phasor : rig.engine.phasors)
    {
        auto original = phasor->callback;
        phasor->callback = [&, original] (double offset, double period, ModulatorsState& state)
        {
            const auto before = rig.engine.liveGrains.size();
            original (offset, period, state);
            ++onsets;
            grainsMade += (int) (rig.engine.liveGrains.size() - before);
        };
    }

    // One second to fill up, one to count.
    juce::AudioBuffer<float> chunk (2, 256);
    for (int done = 0; done < 44100; done += 256)
    {
        testsignals::fillNoise (chunk, (uint32_t) done + 1);
        rig.renderChunk (chunk);
    }

    onsets = grainsMade = 0;
    double liveSum = 0.0;
    int chunks = 0;
    for (int done = 0; done < 44100; done += 256, ++chunks)
    {
        juce::AudioBuffer<float> part (chunk.getArrayOfWritePointers(), 2, std::min (256, 44100 - done));
        testsignals::fillNoise (part, (uint32_t) done + 7);
        rig.renderChunk (part);
        liveSum += (double) rig.engine.liveGrains.size();
    }

    const double expectedOnsets = c.voices * c.rateHz;
    EXPECT_NEAR (onsets, expectedOnsets, c.voices + 1e-9);
    EXPECT_EQ (grainsMade, onsets);
    EXPECT_NEAR (liveSum / chunks, c.voices * c.size, 0.1 * c.voices * c.size + 0.5);
}

INSTANTIATE_TEST_SUITE_P (Cases, GrainEngineDensity, ::testing::Values (
    DensityCase { 1, 32.0, 2.0 },
    DensityCase { 3, 128.0, 3.5 },
    DensityCase { 8, 1024.0, 7.0 }));

TEST (GrainEngine, OnlyTheVoicesAskedForRunAndEachSeesTheVoiceCount)
{
    GrainRig rig;
    rig.setVoices (3);
    std::vector<std::pair<int, int>> seen;
    for (auto& phasor : rig.engine.phasors)
    {
        auto original = phasor->callback;
        phasor->callback = [&, original] (double offset, double period, ModulatorsState& state)
        {
            seen.emplace_back (state.voiceIndex, state.voiceCount);
            original (offset, period, state);
        };
    }

    juce::AudioBuffer<float> chunk (2, 256);
    for (int i = 0; i < 20; ++i)
    {
        testsignals::fillNoise (chunk, (uint32_t) i + 1);
        rig.renderChunk (chunk);
    }

    ASSERT_FALSE (seen.empty());
    for (const auto& [voice, count] : seen)
    {
        EXPECT_LT (voice, 3);
        EXPECT_EQ (count, 3);
    }
    EXPECT_EQ (rig.engine.phasors[3]->grainIndex, -1);
}

// The voice count is read every 256 samples of the running count. A change made between two
// read points reaches the grains' gain and the unison sources at the read point, with the voices
// that run: read anew at each onset they would count one voice while eight still sound.
TEST (GrainEngine, AVoiceCountChangedBetweenReadPointsReachesGainAndUnisonWithTheVoices)
{
    GrainRig rig;
    rig.setVoices (8);
    rig.setSize (2.0); // an overlap of 1: the gain is 1 / voices^0.75
    rig.set (rig.parameters.positionRandomMs, 0.0f);
    rig.setRateHz (1024.0);

    struct Onset
    {
        int voicesRunning, voiceIndex, voiceCount;
        float unison, gain;
    };
    std::vector<Onset> onsets;
    for (auto& phasor : rig.engine.phasors)
    {
        auto original = phasor->callback;
        phasor->callback = [&, original] (double offset, double period, ModulatorsState& state)
        {
            const auto before = rig.engine.liveGrains.size();
            const float unison = rig.parameters.unison1.solve (state, false);
            original (offset, period, state);
            ASSERT_GT (rig.engine.liveGrains.size(), before);
            // Taken now: a finished grain goes back to the pool and comes out again for another.
            onsets.push_back ({ rig.engine.voiceCount, state.voiceIndex, state.voiceCount, unison, rig.engine.liveGrains.back()->gain });
        };
    }

    const auto gainFor = [] (double voices) { return (float) (1.0 / std::pow (voices, 0.75)); };
    juce::AudioBuffer<float> chunk (2, 100);
    const auto renderChunk = [&]
    {
        testsignals::fillNoise (chunk, 7u);
        rig.renderChunk (chunk);
    };

    for (int i = 0; i < 11; ++i) // up to sample 1100, 76 samples before the read point at 1024 + 256
        renderChunk();
    rig.setVoices (1);
    onsets.clear();
    for (int i = 0; i < 3; ++i)
        renderChunk();

    int heldOver = 0, afterwards = 0;
    for (const auto& onset : onsets)
    {
        EXPECT_EQ (onset.voiceCount, onset.voicesRunning);
        if (onset.voicesRunning == 8)
        {
            ++heldOver;
            EXPECT_EQ (onset.gain, gainFor (8.0));
            // The default curve is the straight line: voice i of 8 reads it at i / 7.
            EXPECT_NEAR (onset.unison, (float) onset.voiceIndex / 7.0f, 1.0e-6f);
        }
        else
        {
            ++afterwards;
            EXPECT_EQ (onset.voicesRunning, 1);
            EXPECT_EQ (onset.gain, gainFor (1.0));
            EXPECT_EQ (onset.unison, 0.0f);
        }
    }
    EXPECT_GT (heldOver, 8);
    EXPECT_GT (afterwards, 0);
}

// With several onsets a voice in one stretch between two reads, the voices' onsets are taken in
// the order of time, voice by voice within a sample, whatever the chunks: the grains are made,
// draw from their sources and are summed in that order, so where the host begins its blocks
// changes none of it.
TEST (GrainEngine, OnsetsOfAllVoicesComeInTheOrderOfTimeWhateverTheChunks)
{
    const auto onsets = [] (int chunk)
    {
        GrainRig rig;
        rig.setVoices (3);
        rig.setRateHz (600.0); // about 74 samples apart at 44.1 kHz: several a voice in every 256
        std::vector<std::pair<double, int>> seen; // the onset's sample, its voice
        for (auto& phasor : rig.engine.phasors)
        {
            auto original = phasor->callback;
            phasor->callback = [&seen, &rig, original] (double offset, double period, ModulatorsState& state)
            {
                seen.emplace_back (rig.timeInfo.samplesProcessed + std::ceil (offset), state.voiceIndex);
                original (offset, period, state);
            };
        }
        juce::AudioBuffer<float> input (2, 4096);
        testsignals::fillNoise (input, 5);
        rig.render (input, chunk);
        return seen;
    };

    const auto reference = onsets (256);
    ASSERT_GT (reference.size(), 100u);
    EXPECT_TRUE (std::is_sorted (reference.begin(), reference.end()));
    for (const int chunk : { 100, 17, 1 })
        EXPECT_EQ (onsets (chunk), reference) << "chunks of " << chunk;
}

TEST (GrainEngine, AZeroLengthChunkStartsNothingButStillFreesFinishedGrains)
{
    GrainRig rig;
    juce::AudioBuffer<float> chunk (2, 256);
    testsignals::fillNoise (chunk, 1);
    rig.renderChunk (chunk);
    ASSERT_FALSE (rig.engine.liveGrains.empty());

    for (auto* g : rig.engine.liveGrains)
        g->finished = true;
    const auto grainIndex = rig.engine.phasors[0]->grainIndex;

    juce::AudioBuffer<float> empty (2, 0);
    rig.renderChunk (empty);
    EXPECT_TRUE (rig.engine.liveGrains.empty());
    EXPECT_EQ (rig.engine.phasors[0]->grainIndex, grainIndex);
    EXPECT_EQ (rig.engine.grain.pool.numFree(), 500u);
}

// --- Pitch --------------------------------------------------------------------------------

class GrainEnginePitch : public ::testing::TestWithParam<double> {};

TEST_P (GrainEnginePitch, AnOctaveUpOrDownMovesASineByAnOctave)
{
    const double octaves = GetParam();
    GrainRig rig;
    rig.setNeutral();
    rig.setRateHz (64.0);
    rig.setPitchOctaves (octaves);

    juce::AudioBuffer<float> sine (2, 3 * 44100);
    testsignals::fillSine (sine, 1000.0, 44100.0);
    const auto out = rig.render (sine);

    const float* last = out.getReadPointer (0, 2 * 44100);
    const double shifted = 1000.0 * std::exp2 (octaves);
    const double atTarget = bandEnergy (last, 44100, shifted - 100.0, shifted + 100.0);
    const double atOriginal = bandEnergy (last, 44100, 900.0, 1100.0);
    const double total = std::pow (testsignals::rms (last, 44100), 2.0) * 44100.0 * 44100.0 / 2.0;
    EXPECT_GT (atTarget, 0.8 * total);
    EXPECT_LT (atOriginal, 0.01 * atTarget);
}

INSTANTIATE_TEST_SUITE_P (Octaves, GrainEnginePitch, ::testing::Values (1.0, -1.0));

// --- Feedback -----------------------------------------------------------------------------

TEST (GrainEngine, FeedbackRepeatsAtTheSetTimeWithTheChannelsSwapped)
{
    GrainRig rig (44100, 120.0);
    rig.setNeutral();
    rig.set (rig.parameters.feedback, 0.5f);
    rig.set (rig.parameters.feedbackTime, 6.0f / 8.0f); // 1 beat: 22050 samples at 120 BPM

    juce::AudioBuffer<float> input (2, 50000);
    input.clear();
    input.setSample (0, 1000, 1.0f);
    const auto out = rig.render (input);

    const int first = peakIndex (out, 0, 900, 1100);
    EXPECT_EQ (first, 1005);

    const int echo = 1005 + 22050;
    EXPECT_EQ (peakIndex (out, 1, echo - 200, echo + 200), echo);
    // Each lap: the feedback amount, and the grains' centre pan once more.
    const double lap = 0.5 * std::cos (0.5 * 1.5707963705062866);
    EXPECT_NEAR (out.getSample (1, echo) / out.getSample (0, first), lap, 0.01);
    EXPECT_LT (std::abs (out.getSample (0, echo)), 1e-3);

    const int second = echo + 22050;
    EXPECT_EQ (peakIndex (out, 0, second - 200, second + 200), second);
    EXPECT_NEAR (out.getSample (0, second) / out.getSample (0, first), lap * lap, 0.01);
}

TEST (GrainEngine, FullFeedbackWithTwentyDecibelsPreGainStaysBoundedOverAMinuteOfNoise)
{
    GrainRig rig (44100, 120.0);
    rig.set (rig.parameters.feedback, 1.0f);
    rig.set (rig.parameters.limiter1PreGainDb, 1.0f);

    // Peak and energy of each ten seconds: the loop gain is above one, only the history's
    // limiter holds it.
    juce::AudioBuffer<float> chunk (2, 256);
    std::vector<double> peaks (6, 0.0), energies (6, 0.0);
    bool finite = true;

    for (int done = 0; done < 60 * 44100; done += 256)
    {
        testsignals::fillNoise (chunk, (uint32_t) done + 1);
        rig.renderChunk (chunk);
        finite = finite && testsignals::allFinite (chunk);
        const auto window = (size_t) (done / (10 * 44100));
        peaks[window] = std::max (peaks[window], peak (chunk, 0, 256));
        energies[window] += std::pow (testsignals::rms (chunk.getReadPointer (0), 256), 2.0);
    }

    EXPECT_TRUE (finite);
    for (size_t w = 0; w < peaks.size(); ++w)
    {
        EXPECT_LT (peaks[w], 8.0) << "window " << w;
        EXPECT_GT (energies[w], 0.0) << "window " << w;
    }
    EXPECT_LE (peaks.back(), peaks.front());
    EXPECT_LT (energies.back(), 1.5 * energies[1]);
}

// --- Robustness ---------------------------------------------------------------------------

TEST (GrainEngine, MoreOnsetsThanThePoolHoldsAreSkippedAndTheVoicesRunOn)
{
    GrainRig rig;
    auto& voice = *rig.engine.phasors[0];
    for (int i = 0; i < 600; ++i)
        rig.engine.createGrainAtPositionInBuffer (0.0, 1000.0, voice);
    EXPECT_EQ (rig.engine.liveGrains.size(), 500u);
    EXPECT_EQ (rig.engine.grain.pool.numFree(), 0u);

    juce::AudioBuffer<float> chunk (2, 256);
    for (int i = 0; i < 40; ++i)
    {
        testsignals::fillNoise (chunk, (uint32_t) i + 1);
        rig.renderChunk (chunk);
        ASSERT_TRUE (testsignals::allFinite (chunk));
    }

    // The flood has ended (7000 samples at most) and the voice kept its clock going.
    EXPECT_GT (rig.engine.phasors[0]->grainIndex, 10);
    EXPECT_LT (rig.engine.liveGrains.size(), 10u);
    EXPECT_EQ (rig.engine.grain.pool.numFree() + rig.engine.liveGrains.size(), 500u);
}

class GrainEngineRandomSource : public ::testing::TestWithParam<int> {};

// Several voices start grains in the same chunks; neither the order their grains are made in
// nor a random source's draws for a voice's grains depend on where the host cuts its blocks:
// the same bits.
TEST_P (GrainEngineRandomSource, LinkedToPitchGivesTheSameOutputWhereverTheHostCutsItsBlocks)
{
    constexpr int pitchId = 2, alwaysReverseId = 32;
    const auto setUp = [] (GrainRig& rig)
    {
        rig.setVoices (3);
        rig.set (rig.parameters.randomBias1Bias, 0.5f);
        rig.set (rig.parameters.randomBias1Amount, 1.0f);
        ASSERT_GE (rig.parameters.addInterLink (GetParam(), pitchId, 0.3f, true, LinkType::additive), 0);
        ASSERT_GE (rig.parameters.addInterLink (GetParam(), alwaysReverseId, 1.0f, false, LinkType::additive), 0);
    };
    EXPECT_EQ (largestChunkingDifference (setUp, 23), 0.0f);
}

// "Random 1" draws on every read, "Random 3" once per voice and moment, "RBias1" is a biased coin.
INSTANTIATE_TEST_SUITE_P (Sources, GrainEngineRandomSource, ::testing::Values (3, 10, 14));

// The voice count and the rate are read once per 256 samples of the engine's own count, and a
// grain's pitch glide gives each sample the pitch of its own phase: with an LFO moving either
// read, or grains gliding in pitch, the sum does not depend on where the chunks begin.
TEST (GrainEngine, ModulatedReadsAndPitchGlidesSoundTheSameWhereverTheChunksBegin)
{
    constexpr int resolutionId = 1, numVoicesId = 6, lfo2Id = 16;
    const auto lfoOnto = [] (int destination, float amount)
    {
        return [destination, amount] (GrainRig& rig)
        {
            rig.setVoices (3);
            rig.set (rig.parameters.lfo2Rate, 0.75f); // 4 Hz
            ASSERT_GE (rig.parameters.addInterLink (lfo2Id, destination, amount, true, LinkType::additive), 0);
        };
    };
    const struct
    {
        const char* what;
        std::function<void (GrainRig&)> setUp;
        float tolerance;
    } cases[] = {
        { "an LFO on the resolution", lfoOnto (resolutionId, 0.3f), 0.0f },
        { "an LFO on the voice count", lfoOnto (numVoicesId, 0.6f), 0.0f },
        // Down from two octaves below to the input's speed, so that no grain overtakes the
        // input, whose newest samples a chunk of 1 has not yet written.
        { "grains gliding up to the input's pitch", [] (GrainRig& rig)
          {
              rig.setNeutral();
              rig.setPitchOctaves (-1.0);
              rig.set (rig.parameters.pitchMovement, 1.0f);
          },
          // The glide's ends come from the grain's phases in single precision, rounded apart
          // where each window begins; on full-band noise that moves a sample by about 1e-4.
          // A glide that stopped a step short in every chunk moved it by far more.
          1.0e-3f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_LE (largestChunkingDifference (c.setUp, 29), c.tolerance);
    }
}

// Grains with a low-pass or a still moving band-pass run in stages, those filters side by side,
// must add into the sum exactly what rendering one after the other adds, with or without the
// wide kernels, whatever their onsets, lengths and number.
TEST (GrainEngine, GrainsRenderedSideBySideSumAsEachAlone)
{
    struct Onset { double offset, period; };
    const std::vector<Onset> five { { 20.6, 180.0 }, { 3.0, 180.0 }, { 90.2, 61.0 }, { 0.0, 400.0 }, { 130.7, 99.9 } };
    const struct { const char* name; std::vector<int> effects; std::vector<Onset> onsets; float movement; bool shares; } cases[] = {
        { "low-pass only, same onset", { 3 }, { { 0.0, 300.0 }, { 0.0, 300.0 } }, 0.5f, true },
        { "low-pass only, later onset", { 3 }, { { 0.0, 250.0 }, { 130.4, 250.0 } }, 0.5f, true },
        { "moving band-pass only, later onset", { 5 }, { { 0.0, 220.0 }, { 77.3, 220.0 } }, 0.5f, true },
        { "moving band-pass sweeping", { 5 }, { { 10.0, 220.0 }, { 40.0, 220.0 } }, 0.8f, false },
        { "every effect", { 6, 3, 4, 5 }, { { 20.6, 180.0 }, { 3.0, 180.0 } }, 0.5f, true },
        { "every effect, sweeping", { 6, 3, 4, 5 }, { { 0.0, 200.0 }, { 50.0, 200.0 } }, 0.9f, true },
        { "five with every effect, band-pass pairs inside the batch", { 6, 3, 4, 5 }, five, 0.5f, true },
        { "five band-pass only, one left without a partner", { 5 }, five, 0.5f, true },
        { "seven of many lengths", { 3 }, { { 0.0, 90.0 }, { 17.6, 333.3 }, { 100.2, 47.0 }, { 250.9, 45.5 }, { 0.0, 128.0 },
                                           { 63.01, 260.0 }, { 5.5, 700.0 } }, 0.5f, true },
        { "more than a batch", { 6, 3 }, std::vector<Onset> (Rendered_Grain::maxBatch + 3, Onset { 40.3, 77.7 }), 0.5f, true },
    };

    for (const bool wide : { true, false })
        for (const auto& c : cases)
        {
            stereobiquad::allowWideKernels (wide);
            GrainRig rigs[2];
            juce::AudioBuffer<float> sums[2] { juce::AudioBuffer<float> (2, 256), juce::AudioBuffer<float> (2, 256) };
            for (auto& rig : rigs)
            {
                rig.engine.grain.setOnOptionalAudioProcesses (c.effects);
                rig.set (rig.parameters.biquadCutoffHz, 0.4f);
                rig.set (rig.parameters.sampleRateReduction, 0.3f);
                rig.set (rig.parameters.freqShift, 0.6f);
                rig.set (rig.parameters.movingBiquadAmount, c.movement);
                juce::AudioBuffer<float> input (2, 256);
                for (int b = 0; b < 40; ++b)
                {
                    testsignals::fillNoise (input, (uint32_t) b + 3);
                    rig.history.feed (input, 0.5f);
                    rig.timeInfo.samplesProcessed += 256;
                }
                for (size_t k = 0; k < c.onsets.size(); ++k)
                    rig.engine.createGrainAtPositionInBuffer (c.onsets[k].offset, c.onsets[k].period, *rig.engine.phasors[k % 8]);
                ASSERT_EQ (rig.engine.liveGrains.size(), c.onsets.size()) << c.name;
                // A band-pass shares its stage on wide vectors only; a low-pass on either path.
                const bool lowPass = std::find (c.effects.begin(), c.effects.end(), 3) != c.effects.end();
                for (auto* g : rig.engine.liveGrains)
                    ASSERT_EQ (g->sharesStages(), c.shares && (lowPass || BiquadSolver::wideVectorsAvailable())) << c.name;
            }

            for (int chunk = 0; chunk < 12; ++chunk)
            {
                auto& batched = rigs[0].engine;
                auto& alone = rigs[1].engine;
                for (auto& sum : sums)
                    for (int ch = 0; ch < 2; ++ch)
                        juce::FloatVectorOperations::clear (sum.getWritePointer (ch), 256);

                juce::AudioBuffer<float>* scratches[Rendered_Grain::maxBatch];
                for (int k = 0; k < Rendered_Grain::maxBatch; ++k)
                    scratches[k] = &batched.batchBuffers[(size_t) k];
                for (size_t from = 0; from < batched.liveGrains.size(); from += Rendered_Grain::maxBatch)
                {
                    const auto count = std::min (batched.liveGrains.size() - from, (size_t) Rendered_Grain::maxBatch);
                    Rendered_Grain::renderBatchInto (batched.liveGrains.data() + from, scratches, (int) count, sums[0]);
                }
                for (auto* g : alone.liveGrains)
                    g->renderInto (alone.mixBuffer, sums[1]);

                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (sums[0].getReadPointer (ch), sums[1].getReadPointer (ch), 256 * sizeof (float)), 0)
                        << c.name << (wide ? ", wide" : ", plain") << ", chunk " << chunk << ", channel " << ch;
            }
        }
    stereobiquad::allowWideKernels (true);
}
