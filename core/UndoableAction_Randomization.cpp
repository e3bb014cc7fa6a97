/*
 * Hands one of two full state texts to the callback given at construction; both directions take
 * the same route, and an empty callback makes them do nothing.
 */
#include "core/UndoableAction_Randomization.h"

UndoableAction_Randomization::UndoableAction_Randomization (juce::String textBefore, juce::String textAfter,
                                                            std::function<void (juce::String)> apply)
    : before (std::move (textBefore)), after (std::move (textAfter)), applyState (std::move (apply))
{
}

void UndoableAction_Randomization::undo()
{
    if (applyState)
        applyState (before);
}

void UndoableAction_Randomization::redo()
{
    if (applyState)
        applyState (after);
}
