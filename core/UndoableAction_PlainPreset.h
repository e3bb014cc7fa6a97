#pragma once

#include "core/UndoableAction.h"

#include <functional>

namespace plain_preset_manager::presets { class PresetManager; }

// A load from the preset library. Undo puts back the state text and the library's modified flag
// taken just before the load (the state text carries the preset record itself); redo loads the
// preset's file again, and does nothing when the file is gone.
class UndoableAction_PlainPreset : public UndoableAction
{
public:
    struct Stash
    {
        juce::String state, pack, name, presetId, file;
        bool dirty = false;
    };

    UndoableAction_PlainPreset (Stash before, juce::String pack, juce::String name, juce::String presetId, juce::String file,
                                plain_preset_manager::presets::PresetManager* library,
                                std::function<void (juce::String)> applyState);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "Plain Preset Action"; }

private:
    Stash before;
    juce::String pack, name, presetId, file;
    plain_preset_manager::presets::PresetManager* library;
    std::function<void (juce::String)> applyState;
};
