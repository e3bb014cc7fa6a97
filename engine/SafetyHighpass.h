#pragma once

#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"
#include "engine/LR4.h"

// 25 Hz fourth-order Linkwitz-Riley high-pass that keeps sub-sonic build-up out of the
// feedback loop.
class SafetyHighpass : public DSPProcess
{
public:
    using BiquadDF1 = ::BiquadDF1;
    using LR4 = ::LR4;

    explicit SafetyHighpass (TimeInfo& timeInfo);

    // Passes the signal unchanged until a positive sample rate has been seen.
    void render (juce::AudioBuffer<float>& buffer) override;

    // Zeroes the filter state (the history clearing).
    void reset() noexcept { filter.reset(); }

    // Scales the filter state, as if every input so far had been scaled by factor.
    void scaleState (double factor) noexcept { filter.scaleState (factor); }

    const float cutoff = 25.0f;

private:
    TimeInfo* timeInfo;
    LR4 filter;
    double lastSampleRate = -1.0;
    float lastCutoff = -1.0f;
};
