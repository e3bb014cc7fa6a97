#pragma once

#include "core/InterModulator.h"

class MPF;
class SyncedTimeWarp;

// The slope of the time-warp graph at the current position, slopes -2..2 mapped onto 0..1.
class SyncedTimeWarpDerivative : public InterModulator
{
public:
    SyncedTimeWarpDerivative (int modulatorId, juce::String modulatorName, MPF& amount, SyncedTimeWarp& timeWarp);

    float solve (ModulatorsState& state, bool isBipolar) override;

private:
    MPF& amount;
    SyncedTimeWarp& timeWarp;
};
