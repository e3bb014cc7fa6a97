/*
 * Replays a group of steps as one by passing the call on to each step it owns.
 */
#include "core/UndoableAction_Joined.h"

UndoableAction_Joined::UndoableAction_Joined (std::vector<std::unique_ptr<UndoableAction>> joinedSteps)
    : steps (std::move (joinedSteps))
{
}

void UndoableAction_Joined::undo()
{
    // A later step may rest on an earlier one, so A, B, C is undone as C, B, A.
    for (auto it = steps.rbegin(); it != steps.rend(); ++it)
        (*it)->undo();
}

void UndoableAction_Joined::redo()
{
    for (auto& step : steps)
        step->redo();
}

juce::String UndoableAction_Joined::toString() const
{
    juce::StringArray names;
    for (const auto& step : steps)
        names.add (step->toString());
    return names.joinIntoString (" + ");
}
