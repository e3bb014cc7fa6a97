/*
 * Sets one parameter to the value recorded for either side of a gesture; both values are in the
 * normalised 0 to 1 range that setValueNotifyingHost() takes.
 */
#include "core/UndoableAction_ParameterValue.h"

UndoableAction_ParameterValue::UndoableAction_ParameterValue (float before, float after, juce::AudioProcessorParameter* p)
    : oldValue (before), newValue (after), parameter (p)
{
}

void UndoableAction_ParameterValue::undo()
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (oldValue);
}

void UndoableAction_ParameterValue::redo()
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (newValue);
}

juce::String UndoableAction_ParameterValue::toString() const
{
    // Without a parameter the text ends in -1.
    return "Parameter Value Change At Index " + juce::String (parameter != nullptr ? parameter->getParameterIndex() : -1);
}
