#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"

#include <cmath>
#include <limits>

// Output gain in decibels, smoothed by a one-pole low-pass in the decibel domain so that knob
// moves never click.
class SimpleGain : public DSPProcess
{
public:
    SimpleGain (MPF& gainDb, TimeInfo& time) : gain (&gainDb), timeInfo (&time) {}

    void render (juce::AudioBuffer<float>& buffer) override;
    // The next render starts the glide at the gain then in force: a restored state or a preset
    // loaded before playback is heard at its level from the first sample.
    void prepare (int) override { startsAtTarget = true; }

private:
    float gainFor (float db) noexcept;

    MPF* gain;
    TimeInfo* timeInfo;
    float smoothedDb = 0.0f;
    bool startsAtTarget = true;
    float cachedDb = std::numeric_limits<float>::quiet_NaN();
    float cachedGain = 1.0f;
};
