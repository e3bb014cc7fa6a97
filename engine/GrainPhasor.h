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

    // Advances the voice over samples from .. from + numSamples - 1 of a chunk, with the rate
    // read anew at `from` when readRate is set (or never read before) and otherwise the rate
    // of the last read: the engine reads it at fixed points of its own running count, so that
    // where the host begins its blocks does not move the reads.
    void run (int from, int numSamples, bool readRate);

    Callback callback;
    TimeInfo& timeInfo;
    MPF& rate;
    double phase = 0.999;

private:
    bool rateRead = false;
    double period = 0.0, increment = 0.0, rateSampleRate = 0.0;
};
