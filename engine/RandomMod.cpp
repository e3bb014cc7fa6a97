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
    // The cache keeps the draw, not the result: a bipolar and a unipolar link reading the same
    // voice and moment share one random value, each in its own polarity.
    if (useCache && state.voiceIndex == lastVoiceIndex && state.sampleTime == lastSampleTime)
        return scaledOutput (lastShape, lastAmount, isBipolar);

    const float r = random[(size_t) state.voiceSlot()].nextUnit();
    lastShape = formula.calculatePoint (r, &state);
    lastAmount = amount.getInterModulatedValueScaled (state);
    lastVoiceIndex = state.voiceIndex;
    lastSampleTime = state.sampleTime;
    return scaledOutput (lastShape, lastAmount, isBipolar);
}
