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
    // Inside the engine the record holds the voices running, which the engine reads at fixed
    // points: the parameter read here could already say another count, and the voices would
    // spread over a count that does not sound.
    const int n = state.voiceCount > 0 ? state.voiceCount : (int) voices.getInterModulatedValueScaled (state);
    if (n <= 1)
        return 0.0f;

    const float x = std::clamp ((float) state.voiceSlot() / (float) (n - 1), 0.0f, 1.0f);
    const float y = formula.calculatePoint (x, &state);
    return scaledOutput (y, amount.getInterModulatedValueScaled (state), isBipolar);
}
