#pragma once

#include "core/UndoableAction.h"

#include <functional>

// A randomisation of the whole sound, kept as the full state text before and after.
class UndoableAction_Randomization : public UndoableAction
{
public:
    UndoableAction_Randomization (juce::String before, juce::String after, std::function<void (juce::String)> applyState);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "randomizeeeee"; }

private:
    juce::String before, after;
    std::function<void (juce::String)> applyState;
};
