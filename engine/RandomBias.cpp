/*
 * Keeps the last gated result with its voice index and sample time, so consecutive reads of the
 * same pair agree and take one number from that voice's generator.
 */
#include "engine/RandomBias.h"
#include "core/MPF.h"

RandomBias::RandomBias (int modulatorId, juce::String modulatorName, MPF& biasParameter, MPF& amountParameter)
    : InterModulator (modulatorId, std::move (modulatorName)),
      bias (biasParameter),
      amount (amountParameter),
      seed ((uint32_t) modulatorId * 7919u + 29u),
      random (SmallRandom::perVoice (seed))
{
    addModulatedInput (&bias);
    addModulatedInput (&amount);
}

void RandomBias::restart() noexcept
{
    random = SmallRandom::perVoice (seed);
    lastValue = 0.0f;
    lastVoiceIndex = 0;
    // Negative, so the first solve after a restart cannot match the cache while sample times are
    // zero or above.
    lastSampleTime = -1.0;
}

float RandomBias::solve (ModulatorsState& state, bool)
{
    if (state.voiceIndex == lastVoiceIndex && state.sampleTime == lastSampleTime)
        return lastValue;

    lastVoiceIndex = state.voiceIndex;
    lastSampleTime = state.sampleTime;

    const float b = bias.getInterModulatedValueScaled (state);
    const float a = amount.getInterModulatedValueScaled (state);
    // Drawn whatever the bias, so moving the bias does not shift the voice's later draws.
    const float r = random[(size_t) state.voiceSlot()].nextUnit();

    // With b = 0.3, a draw of 0.25 gives a and a draw of 0.6 gives 0.
    lastValue = b >= r ? a : 0.0f;
    return lastValue;
}
