/*
 * Moves a catalogue between the entry that was loaded and the one before it. The two directions
 * differ: undo brings its own state text, redo has only a folder and name to search by.
 */
#include "core/UndoableAction_Preset.h"
#include "core/TempPresetBrowserModel.h"

UndoableAction_Preset::UndoableAction_Preset (juce::String prevFolder, juce::String prevName, juce::String prevState,
                                              juce::String newFolder, juce::String newName, TempPresetBrowserModel* model)
    : previousFolder (std::move (prevFolder)), previousName (std::move (prevName)), previousState (std::move (prevState)),
      folder (std::move (newFolder)), name (std::move (newName)), catalogue (model)
{
}

void UndoableAction_Preset::undo()
{
    if (catalogue != nullptr)
        catalogue->load (previousFolder, previousName, previousState, true);
}

void UndoableAction_Preset::redo()
{
    if (catalogue != nullptr)
        catalogue->findAndLoad (folder, name, true);
}
