#pragma once

#include "engine/CurveModulator.h"

class MPF;
struct TimeInfo;

// Its curve repeated every "rate" beats, in step with the host position.
class DrawableLFO : public CurveModulator
{
public:
    DrawableLFO (int modulatorId, juce::String modulatorName, TimeInfo& timeInfo, MPF& rate, MPF& amount, MPF& phase);

    float solve (ModulatorsState& state, bool isBipolar) override;

private:
    MPF& rate;
    MPF& amount;
    MPF& phase;
};
