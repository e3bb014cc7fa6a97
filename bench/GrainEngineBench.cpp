// CPU cost of the grain engine alone (history feed, voices, grains, feedback write) on stereo
// noise, in 256-sample chunks as the processor renders it.
#include <benchmark/benchmark.h>

#include "tests/engine/GrainRig.h"

namespace
{
void renderSeconds (benchmark::State& state, GrainRig& rig)
{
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

    // Each iteration is one second of audio: ms of CPU per second and the real-time factor.
    state.counters["ms_cpu_per_s"] = benchmark::Counter ((double) state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["live_grains"] = (double) rig.engine.liveGrains.size();
}

void BM_GrainEngineDensest (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    rig.setDensest();
    renderSeconds (state, rig);
}

// The same grains without the start search: what the reads and windows cost.
void BM_GrainEngineDensestWithoutSearch (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    rig.setDensest();
    rig.set (rig.parameters.autocorrelate, 0.0f);
    renderSeconds (state, rig);
}

void BM_GrainEngineDefault (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    renderSeconds (state, rig);
}
}

BENCHMARK (BM_GrainEngineDensest)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GrainEngineDensestWithoutSearch)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GrainEngineDefault)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
