#pragma once

#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"

#include <atomic>

// Linked-stereo peak limiter with an optional modulated pre-gain and an optional ceiling
// (both in decibels). Without a ceiling parameter peaks are held at 1.0.
class DSPLimiter : public DSPProcess
{
public:
    DSPLimiter (TimeInfo& timeInfo, MPF* preGainDb, MPF* ceilingDb);

    void render (juce::AudioBuffer<float>& buffer) override;

    // Any thread. The audio thread picks the flag up at its next render; a limiter switched
    // back on starts from a zero envelope, so it never clamps down on stale peaks, even when
    // it was switched off and on again between two renders.
    void setIsOn (bool shouldBeOn) noexcept
    {
        if (shouldBeOn && ! on.exchange (true))
            switchOnCount.fetch_add (1, std::memory_order_release);
        else if (! shouldBeOn)
            on.store (false, std::memory_order_relaxed);
    }
    bool isOn() const noexcept { return on.load (std::memory_order_relaxed); }

    // Audio is about to start (again): the next render takes its pre-gain and ceiling at once.
    void prepare (int) override
    {
        firstBlock = true;
        ceilingTaken = false;
    }

    // Audio thread: forget the peaks seen so far (the history clearing).
    void reset() noexcept { envelope = 0.0; }

    double getEnvelope() const noexcept { return envelope; }

    // Reads the pre-gain for the next render, which then takes it at once instead of gliding
    // there, and returns the pre-gain the last render ended on divided by it (1 before the first
    // render and while the limiter is off): the factor that keeps what was already sounding at
    // its level, which whoever calls this applies itself.
    double takePreGainForNextRender() noexcept;

    // A new pre-gain glides there linearly over this time, a step every sample whatever the
    // sub-blocks' lengths: stepping at sub-block starts would jump in 1-sample blocks.
    static constexpr double preGainGlideSeconds = 0.01;
    // A new ceiling glides there the same way: a gain reduction that jumps is a click.
    static constexpr double ceilingGlideSeconds = 0.01;

    // Set by the owner after construction, before audio runs. 0 ms attack is an instant attack.
    double attackMs = 100.0;
    double releaseMs = 1000.0;

private:
    // 0.001^(1 / (time x sample rate)): the per-sample factor that brings the follower within
    // 60 dB of a new level in the given time; 0 (instant) for a time or rate that is not positive.
    static double coefficientFor (double timeMs, int sampleRate) noexcept;

    // The pre-gain parameter's value now, as a gain (1 without a parameter or for a value that
    // is not finite).
    double readPreGain() noexcept;

    double envelope = 0.0;
    TimeInfo* timeInfo;
    MPF* preGain;
    MPF* ceiling;
    ModulatorsState modulation { 0.0, 0.0, 0, 0, -1, true };
    bool firstBlock = true;
    double currentPreGain = 1.0, targetPreGain = 1.0, preGainStep = 0.0;
    int preGainStepsLeft = 0;
    // Set by takePreGainForNextRender: the pre-gain the next render takes at once.
    bool preGainTaken = false;
    double takenPreGain = 1.0;
    bool ceilingTaken = false; // the first render takes the ceiling at once
    double currentCeiling = 1.0, targetCeiling = 1.0, ceilingStep = 0.0;
    int ceilingStepsLeft = 0;
    std::atomic<bool> on { true };
    std::atomic<unsigned> switchOnCount { 0 };
    unsigned switchOnsSeen = 0; // audio thread only
};
