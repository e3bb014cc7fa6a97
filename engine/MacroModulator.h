#pragma once

#include "engine/CurveModulator.h"

class MPF;

// A macro knob read through its curve; the link amount scales it.
class MacroModulator : public CurveModulator
{
public:
    MacroModulator (int modulatorId, juce::String modulatorName, MPF& macro);

    float solve (ModulatorsState& state, bool isBipolar) override;

    // The display name of the macro's parameter; the host-visible name stays.
    void setName (juce::String newName);

private:
    MPF& macro;
};
