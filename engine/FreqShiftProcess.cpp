/*
 * Turns the shift parameter's value at a grain's onset into a pooled snapshot, which carries that
 * shift, a sample rate and its grain.
 */
#include "engine/FreqShiftProcess.h"

#include <cmath>

FreqShiftProcess::FreqShiftProcess (int processId, TimeInfo& info, MPF* shiftParameter)
    : GAudioProcess (processId), timeInfo (info), shift (shiftParameter)
{
}

Rendered_GAudioProcess* FreqShiftProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    if (r == nullptr)
        return nullptr;

    const float hz = shift->getInterModulatedValueScaled (voiceState);
    // A NaN or infinite reading becomes a shift of 0 Hz.
    r->shiftHz = std::isfinite (hz) ? hz : 0.0f;
    r->sampleRate = timeInfo.sampleRate < 2 ? 1.0 : (double) timeInfo.sampleRate;
    r->reset();
    r->grain = grain;
    return r;
}
