#pragma once

#include "engine/CurveModulator.h"
#include "core/ModulatorsState.h"

#include <array>

class MPF;

// Steps through its curve one step per new grain of a voice.
class GrainSequencer : public CurveModulator
{
public:
    GrainSequencer (int modulatorId, juce::String modulatorName, MPF& length, MPF& amount);

    float solve (ModulatorsState& state, bool isBipolar) override;
    void restart() noexcept override { voices = {}; }

    struct GrainSequencerState
    {
        std::int64_t lastGrainIndex = -1;
        int step = -1;
    };

private:
    MPF& length;
    MPF& amount;
    std::array<GrainSequencerState, ModulatorsState::maxVoices> voices {};
};
