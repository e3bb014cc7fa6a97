#pragma once

#include "engine/CurveModulator.h"
#include "engine/SmallRandom.h"

class MPF;

// A uniform random number shaped by its curve. Every read draws anew unless the cache is on,
// which gives all parameters linked to it the same value for one voice and moment.
class RandomMod : public CurveModulator
{
public:
    RandomMod (int modulatorId, juce::String modulatorName, MPF& amount);

    float solve (ModulatorsState& state, bool isBipolar) override;
    void restart() noexcept override;

    // Set while Parameters is built, before audio starts.
    bool useCache = false;

private:
    MPF& amount;
    // One generator per voice: the draws of a voice's grains do not depend on the host's blocks.
    uint32_t seed;
    SmallRandom::PerVoice random;
    int lastVoiceIndex = 0;
    double lastSampleTime = -1.0;
    float lastShape = 0.0f;
    float lastAmount = 0.0f;
};
