#pragma once

#include "core/InterModulator.h"
#include "core/ModulatorsState.h"

#include <array>

class MPF;
struct TimeInfo;

// Four octaves of smooth value noise per voice, moving 1, 2, 4 and 8 units per second and
// weighted a, a^2, a^4 and a^8 by the amount a.
class OctaveNoise : public InterModulator
{
public:
    OctaveNoise (int modulatorId, juce::String modulatorName, TimeInfo& timeInfo, MPF& amount);

    float solve (ModulatorsState& state, bool isBipolar) override;
    void restart() noexcept override { voices = {}; }

    struct State
    {
        std::array<double, 4> positions {};
        double lastSampleTime = 0.0;
    };

private:
    TimeInfo& timeInfo;
    MPF& amount;
    std::array<State, ModulatorsState::maxVoices> voices {};
};
