#include "engine/UnisonModulator.h"
#include "core/MPF.h"

#include <algorithm>

UnisonModulator::UnisonModulator (int modulatorId, juce::String modulatorName, MPF& voiceCount, MPF& amountParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      voices (voiceCount),
      amount (amountParameter)
{
    addModulatedInput (&voices);
    addModulatedInput (&amount);
}

float UnisonModulator::solve (ModulatorsState& state, bool isBipolar)
{
    const int n = (int) voices.getInterModulatedValueScaled (state);
    if (n <= 1)
        return 0.0f;

    const float x = std::clamp ((float) state.voiceSlot() / (float) (n - 1), 0.0f, 1.0f);
    const float y = formula.calculatePoint (x, &state);
    return scaledOutput (y, amount.getInterModulatedValueScaled (state), isBipolar);
}
