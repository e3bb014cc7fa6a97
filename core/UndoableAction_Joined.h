#pragma once

#include "core/UndoableAction.h"

#include <memory>
#include <vector>

// Several steps the user took with one action (a switch that also moves a knob): undone last
// first and redone first first, as one step.
class UndoableAction_Joined : public UndoableAction
{
public:
    explicit UndoableAction_Joined (std::vector<std::unique_ptr<UndoableAction>> steps);

    void undo() override;
    void redo() override;
    juce::String toString() const override;

private:
    std::vector<std::unique_ptr<UndoableAction>> steps;
};
