/*
 * Takes a record from the pool, stores the grain's level as modulated at this moment and starts
 * it; an exhausted pool yields null.
 */
#include "engine/AmpProcess.h"

AmpProcess::AmpProcess (int processId, MPF& ampParameter)
    : GAudioProcess (processId), amp (ampParameter)
{
}

Rendered_GAudioProcess* AmpProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    if (r == nullptr)
        return nullptr;

    r->amp = clampUnit (amp.getInterModulatedValueScaled (voiceState));
    r->grain = grain;
    r->startGrain();
    return r;
}
