/*
 * Replays a curve edit by parsing the JSON text kept for one side and handing the result to the
 * curve, which is held by a plain pointer and not owned.
 */
#include "core/UndoableAction_Formula.h"
#include "core/VeskUtils.h"
#include "engine/Formula.h"

UndoableAction_Formula::UndoableAction_Formula (juce::String textBefore, juce::String textAfter, Formula* f)
    : before (std::move (textBefore)), after (std::move (textAfter)), formula (f)
{
}

void UndoableAction_Formula::undo()
{
    if (formula != nullptr)
        formula->setState (VeskUtils::parseJson (before));
}

void UndoableAction_Formula::redo()
{
    if (formula != nullptr)
        formula->setState (VeskUtils::parseJson (after));
}
