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

    // The same advance a step at a time, so that the engine can take the onsets of all its
    // voices in the order of time: start (from, readRate) places the voice at sample `from` and
    // reads the rate as run does; advanceToOnset (end) moves the voice on to the sample of its
    // next onset before `end` and returns that sample, or `end` when there is none; fireOnset
    // then calls the callback for it and moves the voice past that sample. Each sample's
    // arithmetic is run's, so a stretch gives the same bits whichever way it is taken.
    void start (int from, bool readRate);
    int advanceToOnset (int end);
    void fireOnset();

    // A host's reset: the voice starts as in a new instance (its first onset one sample in).
    void restart() noexcept;

    Callback callback;
    TimeInfo& timeInfo;
    MPF& rate;
    double phase = 0.999;

private:
    bool rateRead = false;
    double period = 0.0, increment = 0.0, rateSampleRate = 0.0;
    double beatsPerSample = 0.0;
    // The next sample to take, and the onset found there when advanceToOnset stopped on one.
    int cursor = 0;
    bool onsetPending = false;
    double onsetOffset = 0.0;
};
