/*
 * Takes a snapshot object from a preallocated pool at a grain's onset and copies the parameter
 * values into it, each read with the voice's state. The grain then keeps those values while the
 * parameters move on for later grains. The object goes back to the pool through its release
 * function.
 */
#include "engine/MovingBiquadProcess.h"

#include <algorithm>
#include <cmath>

MovingBiquadProcess::MovingBiquadProcess (int processId, TimeInfo& info, MPF* cutoffParameter, MPF* qParameter,
                                          MPF* movementParameter, MPF* skewParameter, MPF* cascadesParameter,
                                          MPF* mixParameter, MPF* gainParameter)
    : GAudioProcess (processId), timeInfo (info), cutoff (cutoffParameter), q (qParameter),
      movement (movementParameter), skew (skewParameter), cascades (cascadesParameter), mix (mixParameter),
      gain (gainParameter)
{
    // The time info is the same for every snapshot, so it is wired once here and freeze leaves it
    // alone.
    for (std::size_t i = 0; i < pool.size(); ++i)
        pool[i].timeInfo = &timeInfo;
}

Rendered_GAudioProcess* MovingBiquadProcess::freeze (Rendered_Grain* grain, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    // With all 500 snapshots in use there is none to fill, and the caller gets null.
    if (r == nullptr)
        return nullptr;

    r->type = BiquadType::BandPass;
    r->centre = clampUnit (cutoff->getInterModulatedValueScaled (voiceState));
    r->q = q->getInterModulatedValueScaled (voiceState);
    r->movement = std::clamp ((double) movement->getInterModulatedValueScaled (voiceState), -1.0, 1.0);
    r->skew = std::clamp ((double) skew->getInterModulatedValueScaled (voiceState), -2.0, 2.0);
    // The pool hands objects out as their last grain left them, so old state has to go before
    // reuse.
    r->reset();
    const float stageCount = cascades->getInterModulatedValueScaled (voiceState);
    // The cast drops the fraction, so 3.9 gives 3 stages; a NaN or infinity has no int value and
    // falls back to 1.
    r->numStages = std::isfinite (stageCount) ? std::clamp ((int) stageCount, 1, Rendered_MovingBiquadProcess::maxStages) : 1;
    r->mix = clampUnit (mix->getInterModulatedValueScaled (voiceState));
    r->gain = std::clamp ((double) gain->getInterModulatedValueScaled (voiceState), 0.0, 0.45);
    r->grain = grain;
    return r;
}
