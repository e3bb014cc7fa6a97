#pragma once

#include "core/InterModulator.h"
#include "core/ModulatorsState.h"

#include <array>

class MPF;
struct TimeInfo;

// A sine per voice whose phase runs on with the sample time; always swings -amount..+amount.
class LFO : public InterModulator
{
public:
    LFO (int modulatorId, juce::String modulatorName, TimeInfo& timeInfo, MPF& amount, MPF& rate, MPF& phase);

    float solve (ModulatorsState& state, bool isBipolar) override;
    void restart() noexcept override { voices = {}; }

    struct LFOState
    {
        double phase = 0.0;
        double lastSampleTime = 0.0;
    };

private:
    TimeInfo& timeInfo;
    MPF& amount;
    MPF& rate;
    MPF& phase;
    std::array<LFOState, ModulatorsState::maxVoices> voices {};
};
