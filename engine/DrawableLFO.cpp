/*
 * Stateless: the place on the curve is worked out afresh from the host's beat position on each
 * call, so a jump in the song needs no reset.
 */
#include "engine/DrawableLFO.h"
#include "core/MPF.h"

#include <cmath>

DrawableLFO::DrawableLFO (int modulatorId, juce::String modulatorName, TimeInfo&, MPF& rateParameter, MPF& amountParameter, MPF& phaseParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      rate (rateParameter),
      amount (amountParameter),
      phase (phaseParameter)
{
    addModulatedInput (&rate);
    addModulatedInput (&amount);
    addModulatedInput (&phase);
}

float DrawableLFO::solve (ModulatorsState& state, bool isBipolar)
{
    const double beats = rate.getInterModulatedValueScaled (state);
    const float a = amount.getInterModulatedValueScaled (state);
    const double offset = phase.getInterModulatedValueScaled (state);

    // Stays 0, phase ignored, for a rate not above zero or a non-finite position.
    double x = 0.0;
    // At 4 beats, position 5 and phase 0.25: 1 / 4 + 0.25 = 0.5. Negative positions give a
    // negative x, which calculatePoint wraps into 0..1.
    if (beats > 0.0 && std::isfinite (state.ppqPosition))
        x = std::fmod (std::fmod (state.ppqPosition, beats) / beats + offset, 1.0);

    return scaledOutput (formula.calculatePoint ((float) x, &state), a, isBipolar);
}
