/*
 * Turns the slope of the warp's curve at the current beat position into a modulation value, using
 * the warp's own phase and formula so both follow one graph.
 */
#include "engine/SyncedTimeWarpDerivative.h"
#include "core/MPF.h"
#include "engine/SyncedTimeWarp.h"

#include <algorithm>
#include <cmath>

SyncedTimeWarpDerivative::SyncedTimeWarpDerivative (int modulatorId, juce::String modulatorName, MPF& amountParameter, SyncedTimeWarp& warp)
    : InterModulator (modulatorId, std::move (modulatorName)),
      amount (amountParameter),
      timeWarp (warp)
{
    addModulatedInput (&amount);
    for (auto* input : timeWarp.getModulatedInputs())
        addModulatedInput (input);
}

float SyncedTimeWarpDerivative::solve (ModulatorsState& state, bool isBipolar)
{
    const float x = timeWarp.solvePhaseFromPpq (state.ppqPosition);
    const float d = timeWarp.formula.calculateDerivativePoint (x, &state);
    // A slope that is not a number reads as flat.
    const float m = ! std::isfinite (d) ? 0.5f : (d < -2.0f ? 0.0f : (std::min (d, 2.0f) + 2.0f) * 0.25f);
    const float a = amount.getInterModulatedValueScaled (state);
    // With a = 1, a flat curve gives m = 0.5, so 0.5 unipolar and 0 bipolar; a slope of 1 gives
    // 0.75 and 0.25.
    return isBipolar ? a * (m - 0.5f) : a * m;
}
