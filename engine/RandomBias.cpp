#include "engine/RandomBias.h"
#include "core/MPF.h"

RandomBias::RandomBias (int modulatorId, juce::String modulatorName, MPF& biasParameter, MPF& amountParameter)
    : InterModulator (modulatorId, std::move (modulatorName)),
      bias (biasParameter),
      amount (amountParameter),
      random (SmallRandom::perVoice ((uint32_t) modulatorId * 7919u + 29u))
{
    addModulatedInput (&bias);
    addModulatedInput (&amount);
}

float RandomBias::solve (ModulatorsState& state, bool)
{
    if (state.voiceIndex == lastVoiceIndex && state.sampleTime == lastSampleTime)
        return lastValue;

    lastVoiceIndex = state.voiceIndex;
    lastSampleTime = state.sampleTime;

    const float b = bias.getInterModulatedValueScaled (state);
    const float a = amount.getInterModulatedValueScaled (state);
    const float r = random[(size_t) state.voiceSlot()].nextUnit();

    lastValue = b >= r ? a : 0.0f;
    return lastValue;
}
