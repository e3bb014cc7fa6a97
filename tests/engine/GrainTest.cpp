/*
 * Freezes single grains and checks their gain, start, phase, end and sound against values worked
 * out in the tests. Most tests call freeze directly with an onset offset and a period in samples,
 * bypassing the engine's own render, then let process or renderInto carry the grain forward one
 * chunk per call. Settings and effect switches must be in place before freeze, because the grain
 * is built from them at that moment. Grains come from a pool of 500 and go back through free. The
 * remaining tests cover the order of the effects and their switches.
 */
#include <gtest/gtest.h>

#include "engine/Rendered_GAudioProcess.h"
#include "tests/engine/GrainRig.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// A stand-in optional effect: it records that it ran, so the render order can be seen.
struct MarkerSnapshot : Rendered_GAudioProcess
{
    // Null until MarkerProcess::freeze fills it in; process follows it without a check, so a
    // snapshot must come from freeze.
    std::vector<int>* log = nullptr;
    int id = 0;
    void process (juce::AudioBuffer<float>&) override { log->push_back (id); }
};

// The live half of the marker: each frozen grain gets a snapshot from this pool, and rendering
// that grain makes the snapshot write the id into the shared log.
struct MarkerProcess : GAudioProcess
{
    // The log is held by reference and stays the test's own, so it has to exist for as long as
    // grains are rendered.
    MarkerProcess (int processId, std::vector<int>& runLog) : GAudioProcess (processId), log (runLog) {}

    Rendered_GAudioProcess* freeze (Rendered_Grain*, ModulatorsState&) override
    {
        // take gives null when the pool has run dry, and that null is passed on to the caller.
        auto* s = pool.take();
        if (s != nullptr)
        {
            s->log = &log;
            s->id = id;
        }
        return s;
    }
    std::vector<MPF*> getAllMPFs() override { return {}; }
    // Answers from the same pool that freeze draws on, so the two agree.
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    std::vector<int>& log;
    // One snapshot per grain, and 500 is also how many grains can be frozen at once, so the marker
    // does not run out before the grains do.
    Pool<MarkerSnapshot> pool { 500 };
};

// Turns milliseconds of scatter into the normalised setting, undoing a fourth-power scale that
// tops out at 1024 ms: 64 ms gives (1/16)^0.25 = 0.5.
double scaledScatter (double ms) { return std::pow (ms / 1024.0, 0.25); }
}

// --- Freezing -----------------------------------------------------------------------------

struct GainCase
{
    int voices;
    double size;
    double scatterMs;
    // The expected amplitude factor. The sequence test below leaves it at 0 and works out its own.
    float gain;
};

class GrainGain : public ::testing::TestWithParam<GainCase> {};

// The gain is 1 / (voices * overlap)^exponent, where overlap is half the size but at least 1, and
// scatter lowers the exponent from 0.75 to 0.5.
TEST_P (GrainGain, FollowsVoicesOverlapAndScatter)
{
    const auto c = GetParam();
    GrainRig rig;
    rig.setVoices (c.voices);
    rig.setSize (c.size);
    rig.set (rig.parameters.positionRandomMs, (float) scaledScatter (c.scatterMs));

    auto* g = rig.engine.grain.freeze (0.0, 100.0, *rig.engine.phasors[0]);
    ASSERT_NE (g, nullptr);
    // The table is rounded to about three digits, hence the wide tolerance.
    EXPECT_NEAR (g->gain, c.gain, 1e-3f);
}

// In the second row 8 voices times an overlap of 3.5 make 28, and 28^0.75 = 12.17 gives 0.0822.
// The third row has the same 28 with exponent 0.5: 1 / 5.29 = 0.189.
INSTANTIATE_TEST_SUITE_P (Cases, GrainGain, ::testing::Values (
    GainCase { 1, 2.2, 0.0, 0.931f },       // the default setting
    GainCase { 8, 7.0, 0.0, 0.0822f },
    GainCase { 8, 7.0, 1024.0, 0.189f },
    GainCase { 8, 7.0, 12.5, 0.189f },      // from 12.5 ms of scatter on the exponent is 0.5
    GainCase { 1, 1.0, 0.0, 1.0f }));       // below size 2 the overlap counts as 1

// One grain after another with the settings moved in between: each gain must be the one its
// own settings give, computed afresh.
TEST (Grain, EachGrainsGainFollowsTheSettingsOfItsOnset)
{
    GrainRig rig;
    // The order matters: the same settings twice, then new voices and size, then scatter alone,
    // then back to the start. A gain carried over from an earlier grain would show at one of these
    // moves.
    std::vector<GainCase> sequence { GainCase { 1, 2.2, 0.0, 0 }, GainCase { 1, 2.2, 0.0, 0 }, GainCase { 8, 7.0, 0.0, 0 },
                                     GainCase { 8, 7.0, 1024.0, 0 }, GainCase { 8, 7.0, 3.0, 0 }, GainCase { 1, 2.2, 0.0, 0 } };
    for (const auto& c : sequence)
    {
        rig.setVoices (c.voices);
        rig.setSize (c.size);
        rig.set (rig.parameters.positionRandomMs, (float) scaledScatter (c.scatterMs));

        // The settings are read back instead of taken from c, because set passes them through a
        // normalised float and the comparison below is exact.
        const double voices = rig.parameters.numVoices->getStaticValueScaled();
        const double size = rig.parameters.sizeFactor->getStaticValueScaled();
        const double scatterMs = rig.parameters.positionRandomMs->getStaticValueScaled();
        const double overlap = size * 0.5 < 1.0 ? 1.0 : std::min (size * 0.5, 100.0);
        // Scatter of 3 ms gives 0.75 - 0.06 = 0.69; from 12.5 ms on the floor of 0.5 holds.
        const double exponent = std::max (0.75 - scatterMs / 50.0, 0.5);
        const auto expected = (float) (1.0 / std::pow (std::max (1.0, voices * overlap), exponent));

        auto* g = rig.engine.grain.freeze (0.0, 100.0, *rig.engine.phasors[0]);
        ASSERT_NE (g, nullptr);
        // Exact equality: the engine has to compute in double and narrow to float only once, at
        // the end, as the lines above do.
        EXPECT_EQ (g->gain, expected) << c.voices << " voices, size " << c.size << ", scatter " << c.scatterMs;
        g->free();
    }
}

// An onset at 9.6 starts on sample 10, when 0.4 samples have already passed. The length is period
// times size, 50 * 2 = 100, so the phase begins at 0.004.
TEST (Grain, AnOnsetBetweenSamplesStartsOnTheNextSampleWithTheElapsedPhase)
{
    GrainRig rig;
    rig.setSize (2.0);

    auto* g = rig.engine.grain.freeze (9.6, 50.0, *rig.engine.phasors[0]);
    ASSERT_NE (g, nullptr);
    // The pool hands out its highest index first.
    EXPECT_EQ (g->poolIndex, 499u); // the first grain taken
    EXPECT_EQ (g->startInChunk, 10);
    EXPECT_FLOAT_EQ (g->length, 100.0f);
    EXPECT_NEAR (g->phase, 0.4 / 100.0, 1e-12);
    EXPECT_FALSE (g->finished);
    // The rig switches the optional effects off, which leaves the three core processes.
    EXPECT_EQ (g->processes.size(), 3u);
}

// Rounding -1.0 up to a whole sample leaves -1, an index before the buffer. The start has to be 0
// all the same, and the phase must not turn negative.
TEST (Grain, AnOnsetThatRoundsToMinusOneStartsOnTheChunksFirstSample)
{
    GrainRig rig;
    for (double offset : { -1.0, -0.9999999999999 })
    {
        auto* g = rig.engine.grain.freeze (offset, 300.0, *rig.engine.phasors[0]);
        ASSERT_NE (g, nullptr);
        EXPECT_EQ (g->startInChunk, 0);
        EXPECT_GE (g->phase, 0.0);

        juce::AudioBuffer<float> mix (2, 256);
        mix.clear();
        g->process (mix);
        EXPECT_TRUE (testsignals::allFinite (mix));
        g->free();
    }
}

// At size 1 the length equals the period, so 40 samples fit into one chunk and the grain finishes
// in its first process call.
TEST (Grain, AGrainOfWholeLengthRendersExactlyThatManySamples)
{
    GrainRig rig;
    rig.setSize (1.0);
    auto* g = rig.engine.grain.freeze (0.0, 40.0, *rig.engine.phasors[0]);
    ASSERT_NE (g, nullptr);

    juce::AudioBuffer<float> mix (2, 256);
    mix.clear();
    g->process (mix);

    EXPECT_TRUE (g->finished);
    for (int i = 0; i < 40; ++i)
        EXPECT_NEAR (g->phases[(size_t) i], i / 40.0, 1e-6) << i;
}

// Chunk by chunk, a grain's phases, its phase after the chunk and the chunk it finishes in are
// those of adding 1 / length sample by sample and stopping at the sum that passes 1, for ends
// early, late and right at the edges of chunks.
TEST (Grain, FinishesOnTheSampleWhereItsPhasePassesOne)
{
    struct Onset { double offset, period; };
    // Periods of 256 and 512 from offset 0 end on a chunk edge; the onset at 250.9 leaves only
    // five samples in its first chunk; the period of 1000 runs through five chunks.
    for (const auto& onset : { Onset { 0.0, 40.0 }, Onset { 9.6, 45.5 }, Onset { 17.6, 333.3 }, Onset { 0.0, 256.0 },
                               Onset { 0.0, 512.0 }, Onset { 250.9, 700.7 }, Onset { 100.2, 1000.0 }, Onset { 3.0, 255.9999 } })
    {
        GrainRig rig;
        rig.setSize (1.0);
        auto* g = rig.engine.grain.freeze (onset.offset, onset.period, *rig.engine.phasors[0]);
        ASSERT_NE (g, nullptr);

        // The model starts from the grain's own phase and start, so only the advance from there is
        // under test.
        double phase = g->phase;
        int start = g->startInChunk;
        bool finished = false;
        juce::AudioBuffer<float> mix (2, 256);
        for (int chunk = 0; ! finished; ++chunk)
        {
            // Ends the test if the model does not finish; the longest case needs five chunks.
            ASSERT_LT (chunk, 10) << onset.period;
            std::vector<float> expected;
            for (int i = start; i < 256 && ! finished; ++i)
            {
                expected.push_back ((float) phase);
                phase += 1.0 / (double) g->length;
                // A sum of exactly 1 does not finish the grain. With length 256 the first chunk
                // ends on 1.0, and the grain finishes in the second chunk without rendering a
                // sample there.
                finished = phase > 1.0;
            }
            if (finished)
                expected.pop_back(); // the sample that passes 1 is not rendered
            // The onset offset counts in the first chunk only; later chunks are filled from sample
            // 0.
            start = 0;

            mix.clear();
            g->process (mix);
            ASSERT_EQ (g->finished, finished) << onset.period << " chunk " << chunk;
            // Exact equality in double: a closed form such as start + n / length can round
            // differently from repeated addition and would fail here.
            ASSERT_EQ (g->phase, phase) << onset.period << " chunk " << chunk;
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ (g->phases[i], expected[i]) << onset.period << " chunk " << chunk << " sample " << i;
        }
        g->free();
    }
}

// --- Mixing -------------------------------------------------------------------------------

namespace
{
// A rig whose history holds noise (or nothing), with a fixed set of grains frozen in it: two
// such rigs hold the same grains in the same states.
struct FrozenGrains
{
    GrainRig rig;
    // Borrowed from the pool inside rig, so they are valid only while this object lives. A null
    // from freeze is left out, which is why the test counts them.
    std::vector<Rendered_Grain*> grains;

    FrozenGrains (const std::vector<int>& effects, bool silentHistory)
    {
        // Comes before setVoices because it sets one voice itself. It also puts scatter at 0.
        rig.setNeutral();
        // With size 2 the overlap is 1, so the gain is 3^-0.75, about 0.439.
        rig.setVoices (3); // a grain gain other than 1
        rig.engine.grain.setOnOptionalAudioProcesses (effects);
        GrainRig::set (rig.parameters.pan0To1, 0.3f);
        GrainRig::set (rig.parameters.sampleRateReduction, 0.4f);
        GrainRig::set (rig.parameters.biquadCutoffHz, 0.5f);
        GrainRig::set (rig.parameters.amp, 0.8f);
        juce::AudioBuffer<float> chunk (2, 256);
        // Fills 40 * 256 = 10240 samples of history. The seeds depend on i alone, so two rigs hold
        // the same noise.
        for (int i = 0; i < 40; ++i)
        {
            testsignals::fillNoise (chunk, (uint32_t) i + 1);
            if (silentHistory)
                chunk.clear();
            rig.history.feed (chunk, 0.5f);
        }

        // Offset and period; at size 2 each grain is twice its period long. With chunks of 100,
        // the onsets at 100.2 and 250.9 lie beyond the end of the first chunk.
        const std::pair<double, double> onsets[] { { -0.3, 90.0 }, { 17.6, 333.3 }, { 100.2, 1000.0 }, { 250.9, 45.5 },
                                                   { 0.0, 128.0 }, { 63.01, 260.0 } };
        for (const auto& [offset, period] : onsets)
            if (auto* g = rig.engine.grain.freeze (offset, period, *rig.engine.phasors[0]))
                grains.push_back (g);
    }
};
}

TEST (Grain, AddingIntoTheSumGivesWhatRenderingAloneAndAddingGave)
{
    const std::vector<int> effectSets[] { {}, { 6, 3 }, { 6, 3, 4, 5 } };
    for (const auto& effects : effectSets)
        for (const bool silentHistory : { false, true })
            for (const int chunkLength : { 256, 100 })
            {
                const std::string name = std::to_string (effects.size()) + " effects, chunk " + std::to_string (chunkLength)
                                         + (silentHistory ? ", silent" : "");
                // Rendering moves a grain's phase on, so each way of mixing needs its own set in
                // the same state.
                FrozenGrains fused (effects, silentHistory), alone (effects, silentHistory);
                ASSERT_EQ (fused.grains.size(), 6u) << name;

                juce::AudioBuffer<float> scratch (2, chunkLength), mix (2, chunkLength);
                juce::AudioBuffer<float> sum (2, chunkLength), expected (2, chunkLength);
                float loudest = 0.0f;
                // Covers at least 3000 samples: 12 chunks of 256 or 31 of 100. The longest grain
                // starts at 101 and lasts 2000, so it ends within them.
                for (int k = 0; k < 3000 / chunkLength + 1; ++k)
                {
                    // Whatever the scratch held before is never heard.
                    testsignals::fillNoise (scratch, (uint32_t) k + 100);
                    sum.clear();
                    for (auto* g : fused.grains)
                        g->renderInto (scratch, sum);

                    expected.clear();
                    mix.clear();
                    for (auto* g : alone.grains)
                    {
                        // The reference way: each grain gets an empty mix of its own, which is
                        // then added to the total.
                        g->process (mix);
                        for (int ch = 0; ch < 2; ++ch)
                            expected.addFrom (ch, 0, mix, ch, 0, chunkLength);
                        mix.clear();
                    }

                    // Bit-exact sums need the grains added in the same order on both sides, since
                    // float addition depends on order.
                    for (int ch = 0; ch < 2; ++ch)
                        for (int i = 0; i < chunkLength; ++i)
                            ASSERT_EQ (sum.getSample (ch, i), expected.getSample (ch, i))
                                << name << ", chunk " << k << ", channel " << ch << ", sample " << i;
                    loudest = std::max (loudest, sum.getMagnitude (0, chunkLength));
                    // Finished grains stay in both loops, so the two ways must also agree on calls
                    // made after a grain's end.
                    for (size_t i = 0; i < fused.grains.size(); ++i)
                        ASSERT_EQ (fused.grains[i]->finished, alone.grains[i]->finished) << name;
                }
                EXPECT_TRUE (fused.grains[2]->finished) << name; // the longest grain has run out
                // Guards against two silent outputs passing as equal, and checks that an empty
                // history stays silent.
                EXPECT_EQ (loudest > 0.01f, ! silentHistory) << name;
            }
}

// --- Pools --------------------------------------------------------------------------------

TEST (Grain, AnEmptyPoolSkipsTheOnsetAndTakesNothing)
{
    GrainRig rig;
    auto& grain = rig.engine.grain;
    std::vector<Rendered_Grain*> taken;
    for (int i = 0; i < 500; ++i)
        taken.push_back (grain.freeze (0.0, 100.0, *rig.engine.phasors[0]));
    ASSERT_EQ (std::count (taken.begin(), taken.end(), nullptr), 0);

    // The onset after the 500th is dropped with a null, and the count stays at zero.
    EXPECT_EQ (grain.freeze (0.0, 100.0, *rig.engine.phasors[0]), nullptr);
    EXPECT_EQ (grain.pool.numFree(), 0u);

    taken.back()->free();
    EXPECT_EQ (grain.pool.numFree(), 1u);
    auto* again = grain.freeze (0.0, 100.0, *rig.engine.phasors[0]);
    ASSERT_NE (again, nullptr);
    // Three again, not six: a reused grain must not keep the processes of its previous life.
    EXPECT_EQ (again->processes.size(), 3u);

    // Returning an object twice, or one from elsewhere, changes nothing.
    again->free();
    again->free();
    Rendered_Grain stranger;
    grain.pool.free (&stranger);
    grain.pool.free (nullptr);
    // If the second free counted, the total would be 2 and the pool could give one grain to two
    // onsets.
    EXPECT_EQ (grain.pool.numFree(), 1u);
}

TEST (Grain, OptionalEffectsSlotInBetweenPanAndAmplitudeAndFollowTheirSwitches)
{
    GrainRig rig;
    // A separate Grain is needed because the rig has already switched off the effects of its own.
    Grain grain { rig.timeInfo, rig.history, rig.parameters }; // as built: every effect on
    std::vector<int> log;
    // Stand-ins replace the built-in effects of the same ids.
    grain.addAudioProcess (std::make_unique<MarkerProcess> (GAudioProcess::freqShiftId, log));
    grain.addAudioProcess (std::make_unique<MarkerProcess> (GAudioProcess::srrId, log));

    std::vector<int> order;
    for (auto& p : grain.audioProcesses)
        order.push_back (p->id);
    // Still seven entries, so adding a process whose id is present replaces it in its slot.
    // Amplitude, id 1, stays last, after the effects.
    EXPECT_EQ (order, (std::vector<int> { 0, 2, 6, 3, 4, 5, 1 }));

    EXPECT_EQ (grain.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3, 4, 5 }));
    // Id 99 matches no process and is ignored; the listed 4 stays on and the other optional
    // effects go off.
    grain.setOnOptionalAudioProcesses ({ 4, 99 });
    EXPECT_EQ (grain.getOnOptionalAudioProcesses(), (std::vector<int> { 4 }));
    EXPECT_TRUE (grain.audioProcesses.front()->isOn.load()); // core processes are never switched

    const auto fx = grain.getOptionalFXStructs();
    ASSERT_EQ (fx.size(), 4u);
    // The structs follow effect order 6, 3, 4, 5, so index 0 is effect 6 and index 2 is effect 4.
    EXPECT_FALSE (fx[0].isOnFlag->load());
    EXPECT_TRUE (fx[2].isOnFlag->load());

    auto* g = grain.freeze (0.0, 100.0, *rig.engine.phasors[0]);
    ASSERT_NE (g, nullptr);
    EXPECT_EQ (g->processes.size(), 4u);
    juce::AudioBuffer<float> mix (2, 256);
    mix.clear();
    g->process (mix);
    // Marker 6 is switched off and so gets no snapshot in this grain; only marker 4 writes to the
    // log.
    EXPECT_EQ (log, (std::vector<int> { 4 }));

    grain.setOnOptionalAudioProcesses ({});
    EXPECT_TRUE (grain.getOnOptionalAudioProcesses().empty());
}

TEST (Grain, ExactlyTheListedOptionalEffectsAreOnInEffectOrder)
{
    GrainRig rig;
    Grain grain { rig.timeInfo, rig.history, rig.parameters };
    EXPECT_EQ (grain.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3, 4, 5 }));

    // Each pair is the list passed in and the list expected back: the result keeps effect order
    // whatever the input order, and duplicates count once.
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases {
        { { 4 }, { 4 } },
        { {}, {} },
        { { 5, 4, 3, 6 }, { 6, 3, 4, 5 } },
        { { 3, 99, 0, 1, 2, -6, 6 }, { 6, 3 } }, // ids of other processes are ignored
        { { 3, 3 }, { 3 } },
    };

    for (const auto& [ids, on] : cases)
    {
        grain.setOnOptionalAudioProcesses (ids);
        EXPECT_EQ (grain.getOnOptionalAudioProcesses(), on);
        for (auto& process : grain.audioProcesses)
        {
            const bool optional = process->id >= GAudioProcess::biquadId && process->id <= GAudioProcess::srrId;
            const bool listed = std::find (on.begin(), on.end(), process->id) != on.end();
            // For the list { 3, 3 }, process 0 is on because it is not optional, 3 because it is
            // listed, and 4 is off.
            EXPECT_EQ (process->isOn.load(), ! optional || listed) << process->id;
        }
    }
}

TEST (Grain, PanelFlagsAreTheProcessesOwnSwitches)
{
    GrainRig rig;
    auto& grain = rig.engine.grain;
    grain.setOnOptionalAudioProcesses ({});

    const auto fx = grain.getOptionalFXStructs();
    ASSERT_EQ (fx.size(), 4u);
    // The flag is the process's own atomic, not a copy, so storing through the struct shows up in
    // the grain's list at once.
    fx[3].isOnFlag->store (true); // the moving band-pass
    EXPECT_EQ (grain.getOnOptionalAudioProcesses(), std::vector<int> { 5 });

    // Each panel edits the parameters of its own effect, in the effect's order.
    EXPECT_EQ (fx[0].mpfs, (std::vector<MPF*> { rig.parameters.sampleRateReduction, rig.parameters.sampleRateReductionMix }));
    EXPECT_EQ (fx[1].mpfs, (std::vector<MPF*> { rig.parameters.biquadCutoffHz, rig.parameters.biquadQ }));
    EXPECT_EQ (fx[2].mpfs, (std::vector<MPF*> { rig.parameters.freqShift }));
    EXPECT_EQ (fx[3].mpfs.size(), 7u);
    EXPECT_EQ (fx[3].mpfs.front(), rig.parameters.movingBiquadCutoffHz);
    EXPECT_EQ (fx[3].mpfs.back(), rig.parameters.movingBiquadGainComp);
}
