// CPU cost of the optional per-grain effects: the grain engine with all four on at their heaviest
// (8 voices of the largest grains, 8 moving band-pass stages), and the moving band-pass alone per
// sample with one and with eight stages.
#include <benchmark/benchmark.h>

#include "bench/GrainRigSeconds.h"
#include "engine/Rendered_MovingBiquadProcess.h"

namespace
{
void BM_AllEffectsEightVoicesLargestGrains (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    setHeaviestEffects (rig);
    renderGrainRigSeconds (state, rig);
}

// The same grains without effects, for the difference.
void BM_NoEffectsEightVoicesLargestGrains (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    setHeaviestEffects (rig);
    rig.engine.grain.setOnOptionalAudioProcesses ({});
    renderGrainRigSeconds (state, rig);
}

// Moving band-pass stages on one grain: a coefficient solve per sample and, per stage, a biquad
// for each channel.
void BM_MovingBandPassPerSample (benchmark::State& state)
{
    TimeInfo info;
    info.sampleRate = 96000;
    Rendered_Grain grain;
    grain.length = 1.0e6f;
    Rendered_MovingBiquadProcess mb (&info);
    mb.centre = 0.5;
    mb.q = 2.0;
    mb.movement = 0.5;
    mb.numStages = (int) state.range (0);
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
BENCHMARK (BM_MovingBandPassPerSample)->Arg (1)->Arg (8);
