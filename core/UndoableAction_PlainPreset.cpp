/*
 * Takes a library load back through the state text and repeats it through the preset's file. Undo
 * therefore needs no file, while redo depends on the one the load came from.
 */
#include "core/UndoableAction_PlainPreset.h"
#include "preset_library/PresetManager.h"

UndoableAction_PlainPreset::UndoableAction_PlainPreset (Stash stash, juce::String loadedPack, juce::String loadedName,
                                                        juce::String loadedId, juce::String loadedFile,
                                                        plain_preset_manager::presets::PresetManager* presetManager,
                                                        std::function<void (juce::String)> apply)
    : before (std::move (stash)), pack (std::move (loadedPack)), name (std::move (loadedName)),
      presetId (std::move (loadedId)), file (std::move (loadedFile)), library (presetManager), applyState (std::move (apply))
{
}

void UndoableAction_PlainPreset::undo()
{
    if (applyState)
        applyState (before.state);

    // The flag is set after the state has been applied, so whatever applying does to it, the
    // recorded value stands.
    if (library != nullptr)
        library->setDirty (before.dirty);
}

void UndoableAction_PlainPreset::redo()
{
    // Only a full path names a file; anything else would resolve against the working folder.
    if (library != nullptr && juce::File::isAbsolutePath (file))
        library->loadPresetFromFile (juce::File (file));
}
