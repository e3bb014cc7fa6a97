#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ModesInit.h"
#include "core/UndoableAction.h"

#include <vector>

class TempPresetBrowserModel;

// A profile load the user made. The catalogue replays the profile (the macro memory does not
// hear replays), the macros take the values recorded for the side being returned to, and the
// macro memory becomes the copy taken when the load was recorded.
class UndoableAction_ModePreset : public UndoableAction
{
public:
    UndoableAction_ModePreset (juce::String previousFolder, juce::String previousName,
                               juce::String folder, juce::String name,
                               std::vector<float> previousMacroValues, std::vector<float> macroValues,
                               std::vector<juce::AudioProcessorParameter*> macros,
                               TempPresetBrowserModel* catalogue, ModesInit* memory,
                               const juce::CriticalSection& memoryLock);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "Mode Preset Action"; }

private:
    void setMacros (const std::vector<float>& values) const;
    void restoreMemory() const;

    juce::String previousFolder, previousName, folder, name;
    std::vector<float> previousMacroValues, macroValues;
    std::vector<juce::AudioProcessorParameter*> macros;
    TempPresetBrowserModel* catalogue;
    ModesInit* memory;
    // The memory is reset by host restores on the host's thread, under this lock.
    const juce::CriticalSection& memoryLock;
    ModesInit::MacroMemory memoryCopy;
};
