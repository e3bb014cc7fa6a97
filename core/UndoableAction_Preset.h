#pragma once

#include "core/UndoableAction.h"

class TempPresetBrowserModel;

// A load from a catalogue (the graph shapes). Undo hands the catalogue the text that was in
// force before, so it works even when the earlier entry's file is gone; redo looks the loaded
// entry up again and does nothing when it has disappeared. Both load as replays.
class UndoableAction_Preset : public UndoableAction
{
public:
    UndoableAction_Preset (juce::String previousFolder, juce::String previousName, juce::String previousState,
                           juce::String folder, juce::String name, TempPresetBrowserModel* catalogue);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "Preset Action"; }

private:
    juce::String previousFolder, previousName, previousState, folder, name;
    TempPresetBrowserModel* catalogue;
};
