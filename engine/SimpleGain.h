#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"

// Output gain in decibels, smoothed by a one-pole low-pass in the decibel domain so that knob
// moves never click.
class SimpleGain : public DSPProcess
{
public:
    SimpleGain (MPF& gainDb, TimeInfo& time) : gain (&gainDb), timeInfo (&time) {}

    void render (juce::AudioBuffer<float>& buffer) override;

private:
    MPF* gain;
    TimeInfo* timeInfo;
    float smoothedDb = 0.0f;
};
