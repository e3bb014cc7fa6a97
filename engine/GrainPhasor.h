#pragma once

#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "core/TimeInfo.h"

#include <functional>

// One voice's clock. It is the voice's ModulatorsState: every read made for the voice's grains
// sees this record, with the position and sample time of the onset.
class GrainPhasor : public ModulatorsState
{
public:
    using Callback = std::function<void (double offset, double period, ModulatorsState& voiceState)>;

    GrainPhasor (int voiceIndex, TimeInfo& timeInfo, MPF& rate, Callback callback);

    // Advances the voice over one chunk, calling the callback at each onset with its fractional
    // chunk position in (i - 1, i] for the sample i where the phase wrapped.
    void run (int numSamples);

    Callback callback;
    TimeInfo& timeInfo;
    MPF& rate;
    double phase = 0.999;
};
