#include "engine/RandomMod.h"
#include "core/MPF.h"

RandomMod::RandomMod (int modulatorId, juce::String modulatorName, MPF& amountParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      amount (amountParameter),
      seed ((uint32_t) modulatorId * 7919u + 17u),
      random (SmallRandom::perVoice (seed))
{
    addModulatedInput (&amount);
}

void RandomMod::restart() noexcept
{
    random = SmallRandom::perVoice (seed);
    lastVoiceIndex = 0;
    lastSampleTime = -1.0;
    lastShape = lastAmount = 0.0f;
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
