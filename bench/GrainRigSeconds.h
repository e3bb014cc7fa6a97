#pragma once

#include <benchmark/benchmark.h>

#include "tests/engine/GrainRig.h"

// All four optional effects at their heaviest: 8 voices of the largest grains, 8 moving
// band-pass stages.
inline void setHeaviestEffects (GrainRig& rig)
{
    rig.setVoices (8);
    rig.setSize (7.0);
    rig.setAllEffectsOn();
    rig.set (rig.parameters.sampleRateReduction, 0.3f);
    rig.set (rig.parameters.freqShift, 0.6f);
    rig.set (rig.parameters.movingBiquadCascades, 1.0f); // 8 stages
    rig.set (rig.parameters.movingBiquadAmount, 0.9f);   // the centre moves every sample
}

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
