#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/UndoableAction.h"

// A finished gesture on one parameter. Replays set the value without a gesture, so they are not
// recorded again; the host hears them like any other change.
class UndoableAction_ParameterValue : public UndoableAction
{
public:
    UndoableAction_ParameterValue (float oldValue, float newValue, juce::AudioProcessorParameter* parameter);

    void undo() override;
    void redo() override;
    juce::String toString() const override;

private:
    float oldValue, newValue;
    juce::AudioProcessorParameter* parameter;
};
