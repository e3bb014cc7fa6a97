#pragma once

#include "engine/CurveModulator.h"

#include <cstdint>

class MPF;

// A macro knob read through its curve; the link amount scales it.
class MacroModulator : public CurveModulator
{
public:
    MacroModulator (int modulatorId, juce::String modulatorName, MPF& macro);

    float solve (ModulatorsState& state, bool isBipolar) override;
    bool readsNothingOfTheMoment() const noexcept override { return true; }

    // The display name of the macro's parameter; the host-visible name stays.
    void setName (juce::String newName);

private:
    MPF& macro;
    // The curve's value for the last macro value, and the curve it was read from: grains read
    // the same macro value many times a chunk.
    bool remembered = false;
    std::uint32_t rememberedBits = 0;
    std::uint64_t rememberedCurve = 0;
    float rememberedY = 0.0f;
};
