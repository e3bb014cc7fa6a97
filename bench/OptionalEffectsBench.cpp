// CPU cost of the optional per-grain effects: the grain engine with all four on at their heaviest
// (8 voices of the largest grains, 8 moving band-pass stages), and one band-pass stage alone.
#include <benchmark/benchmark.h>

#include "engine/Rendered_MovingBiquadProcess.h"
#include "tests/engine/GrainRig.h"

namespace
{
void renderSeconds (benchmark::State& state, GrainRig& rig)
{
    // As in the processor, which renders with denormals flushed.
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> chunk (2, 256);
    const int rate = rig.timeInfo.sampleRate;

    // Two seconds to fill the history and reach the steady number of live grains.
    for (int done = 0; done < 2 * rate; done += 256)
    {
        testsignals::fillNoise (chunk, (uint32_t) done + 1);
        rig.renderChunk (chunk);
    }

    juce::AudioBuffer<float> noise (2, rate);
    testsignals::fillNoise (noise, 11);

    for (auto _ : state)
    {
        for (int done = 0; done < rate; done += 256)
        {
            const int n = std::min (256, rate - done);
            juce::AudioBuffer<float> part (chunk.getArrayOfWritePointers(), 2, n);
            for (int ch = 0; ch < 2; ++ch)
                part.copyFrom (ch, 0, noise, ch, done, n);
            rig.renderChunk (part);
        }
        benchmark::DoNotOptimize (chunk.getReadPointer (0));
    }

    // Each iteration is one second of audio: ms of CPU per second (target below 250 at 96 kHz).
    state.counters["ms_cpu_per_s"] = benchmark::Counter ((double) state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["live_grains"] = (double) rig.engine.liveGrains.size();
}

void setHeaviestEffects (GrainRig& rig)
{
    rig.setVoices (8);
    rig.setSize (7.0);
    rig.setAllEffectsOn();
    rig.set (rig.parameters.sampleRateReduction, 0.3f);
    rig.set (rig.parameters.freqShift, 0.6f);
    rig.set (rig.parameters.movingBiquadCascades, 1.0f); // 8 stages
    rig.set (rig.parameters.movingBiquadAmount, 0.9f);   // the centre moves every sample
}

void BM_AllEffectsEightVoicesLargestGrains (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    setHeaviestEffects (rig);
    renderSeconds (state, rig);
}

// The same grains without effects, for the difference.
void BM_NoEffectsEightVoicesLargestGrains (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    setHeaviestEffects (rig);
    rig.engine.grain.setOnOptionalAudioProcesses ({});
    renderSeconds (state, rig);
}

// One moving band-pass stage on one grain: a coefficient solve and two biquads per sample.
void BM_MovingBandPassOneStagePerSample (benchmark::State& state)
{
    TimeInfo info;
    info.sampleRate = 96000;
    Rendered_Grain grain;
    grain.length = 1.0e6f;
    Rendered_MovingBiquadProcess mb (&info);
    mb.centre = 0.5;
    mb.q = 2.0;
    mb.movement = 0.5;
    mb.numStages = 1;
    mb.gain = 0.1;
    mb.grain = &grain;

    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> block (2, 256), noise (2, 256);
    testsignals::fillNoise (noise, 3);
    double phase = 0.0;

    for (auto _ : state)
    {
        for (int i = 0; i < 256; ++i)
            grain.phases[(size_t) i] = (float) (phase + i * 1.0e-6);
        phase = phase > 0.9 ? 0.0 : phase + 256.0e-6;
        block.makeCopyOf (noise, true);
        mb.process (block);
        benchmark::DoNotOptimize (block.getReadPointer (0));
    }
    state.SetItemsProcessed (state.iterations() * 256);
}
}

BENCHMARK (BM_AllEffectsEightVoicesLargestGrains)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_NoEffectsEightVoicesLargestGrains)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MovingBandPassOneStagePerSample);
