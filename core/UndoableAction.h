#pragma once

#include <juce_core/juce_core.h>

// One step of the undo history: something the user did that has already happened. undo() and
// redo() replay it in a way that is never recorded again.
class UndoableAction
{
public:
    virtual ~UndoableAction() = default;
    virtual void undo() = 0;
    virtual void redo() = 0;
    virtual juce::String toString() const = 0;
};
