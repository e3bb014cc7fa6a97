#pragma once

#include "core/InterModulator.h"
#include "engine/SmallRandom.h"

class MPF;

// Gives the amount with probability "bias", else 0; one draw per voice and moment.
class RandomBias : public InterModulator
{
public:
    RandomBias (int modulatorId, juce::String modulatorName, MPF& bias, MPF& amount);

    float solve (ModulatorsState& state, bool isBipolar) override;
    void restart() noexcept override;

private:
    MPF& bias;
    MPF& amount;
    // One generator per voice: the draws of a voice's grains do not depend on the host's blocks.
    uint32_t seed;
    SmallRandom::PerVoice random;
    float lastValue = 0.0f;
    int lastVoiceIndex = 0;
    double lastSampleTime = -1.0;
};
