#pragma once

#include "core/InterModulator.h"
#include "engine/Formula.h"

// A source that owns a drawn curve and saves it as its state.
class CurveModulator : public InterModulator
{
public:
    // Drawn modulators start on the straight rising line and belong to the profile state.
    CurveModulator (int modulatorId, juce::String modulatorName, bool isDrawnModulator = true);

    juce::var getState() override { return formula.getState(); }
    void setState (const juce::var& state) override { formula.setState (state); }

    Formula formula;

protected:
    // amount x y, or centred on zero as amount x (y - 0.5).
    static float scaledOutput (float y, float amount, bool isBipolar) noexcept
    {
        return isBipolar ? amount * (y - 0.5f) : amount * y;
    }
};
