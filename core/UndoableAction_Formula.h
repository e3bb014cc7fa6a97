#pragma once

#include "core/UndoableAction.h"

class Formula;

// An edit gesture on a curve, kept as the curve's JSON text before and after. Setting a state
// does not tell the curve's listeners, so replays are not recorded again.
class UndoableAction_Formula : public UndoableAction
{
public:
    UndoableAction_Formula (juce::String before, juce::String after, Formula* formula);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "FORMULA GESTURE"; }

private:
    juce::String before, after;
    Formula* formula;
};
