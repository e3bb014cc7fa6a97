/*
 * Fixes a grain's pan at its onset by copying the parameter's value into a pooled snapshot.
 */
#include "engine/PanProcess.h"

PanProcess::PanProcess (int processId, MPF* panParameter)
    : GAudioProcess (processId), pan (panParameter)
{
}

Rendered_GAudioProcess* PanProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    // Null when the pool is empty.
    auto* r = pool.take();
    if (r == nullptr)
        return nullptr;

    r->pan = clampUnit (pan->getInterModulatedValueScaled (voiceState));
    r->grain = grain;
    return r;
}
