#pragma once

#include <juce_core/juce_core.h>

struct ModulatorsState;

// A modulation source. Modulation is pulled: a parameter read asks each linked source to solve.
class InterModulator
{
public:
    InterModulator (int modulatorId, juce::String modulatorName, bool stateBelongsToMode = false)
        : isModeState (stateBelongsToMode), id (modulatorId), name (std::move (modulatorName)) {}

    virtual ~InterModulator() = default;

    // The source's output for this read context; isBipolar asks for an output centred on zero.
    virtual float solve (ModulatorsState& state, bool isBipolar) = 0;

    virtual juce::var getState() { return {}; }
    virtual void setState (const juce::var&) {}

    bool isModeState;
    int id;
    juce::String name;
};
