#pragma once

#include "engine/CurveModulator.h"

class MPF;

// Spreads the unison voices evenly over its curve: voice i of n reads the curve at i / (n - 1).
class UnisonModulator : public CurveModulator
{
public:
    UnisonModulator (int modulatorId, juce::String modulatorName, MPF& voices, MPF& amount);

    float solve (ModulatorsState& state, bool isBipolar) override;
    bool readsNothingOfTheMoment() const noexcept override { return true; }

private:
    MPF& voices;
    MPF& amount;
};
