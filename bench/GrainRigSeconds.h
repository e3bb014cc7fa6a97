#pragma once

#include <benchmark/benchmark.h>

#include "bench/HeaviestEffects.h"

// Renders one second of stereo noise per benchmark iteration through a grain rig, in 256-sample
// chunks as the processor does, after two seconds that fill the history and bring the live
// grains to their steady number. Reports ms of CPU per second of audio and the real-time factor.
inline void renderGrainRigSeconds (benchmark::State& state, GrainRig& rig)
{
    // As in the processor, which renders with denormals flushed.
    const juce::ScopedNoDenormals noDenormals;
    juce::AudioBuffer<float> chunk (2, 256);
    const int rate = rig.timeInfo.sampleRate;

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

    state.counters["ms_cpu_per_s"] = benchmark::Counter ((double) state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["live_grains"] = (double) rig.engine.liveGrains.size();
}
