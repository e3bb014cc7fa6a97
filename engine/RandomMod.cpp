#include "engine/RandomMod.h"
#include "core/MPF.h"

RandomMod::RandomMod (int modulatorId, juce::String modulatorName, MPF& amountParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      amount (amountParameter),
      random (SmallRandom::perVoice ((uint32_t) modulatorId * 7919u + 17u))
{
    addModulatedInput (&amount);
}

float RandomMod::solve (ModulatorsState& state, bool isBipolar)
{
    if (useCache && state.voiceIndex == lastVoiceIndex && state.sampleTime == lastSampleTime)
        return lastValue;

    const float r = random[(size_t) state.voiceSlot()].nextUnit();
    const float y = formula.calculatePoint (r, &state);
    const float a = amount.getInterModulatedValueScaled (state);

    lastVoiceIndex = state.voiceIndex;
    lastSampleTime = state.sampleTime;
    lastValue = scaledOutput (y, a, isBipolar);
    return lastValue;
}
