// CPU cost of the grain engine alone (history feed, voices, grains, feedback write) on stereo
// noise, in 256-sample chunks as the processor renders it.
#include <benchmark/benchmark.h>

#include "bench/GrainRigSeconds.h"

namespace
{
void BM_GrainEngineDensest (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    rig.setDensest();
    renderGrainRigSeconds (state, rig);
}

// The same grains without the start search: what the reads and windows cost.
void BM_GrainEngineDensestWithoutSearch (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    rig.setDensest();
    rig.set (rig.parameters.autocorrelate, 0.0f);
    renderGrainRigSeconds (state, rig);
}

void BM_GrainEngineDefault (benchmark::State& state)
{
    GrainRig rig ((int) state.range (0));
    renderGrainRigSeconds (state, rig);
}
}

BENCHMARK (BM_GrainEngineDensest)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GrainEngineDensestWithoutSearch)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_GrainEngineDefault)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
