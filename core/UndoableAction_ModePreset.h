#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ModesInit.h"
#include "core/UndoableAction.h"

#include <vector>

class Parameters;
class TempPresetBrowserModel;

// A profile load the user made. The catalogue replays the profile (the macro memory does not
// hear replays), the macros take the values recorded for the side being returned to, the
// internal values in force on that side are put back over what the replayed profile leaves
// unset, and the macro memory becomes the copy taken when the load was recorded.
class UndoableAction_ModePreset : public UndoableAction
{
public:
    // One side of the load: the profile, the macro values and the internal values in force
    // (ModeState::captureValuesInForce, or a whole profile text).
    struct Side
    {
        juce::String folder, name;
        std::vector<float> macroValues;
        juce::var valuesInForce;
    };

    UndoableAction_ModePreset (Side before, Side after,
                               std::vector<juce::AudioProcessorParameter*> macros,
                               TempPresetBrowserModel* catalogue, ModesInit* memory, Parameters* parameters,
                               const juce::CriticalSection& modelLock);

    void undo() override;
    void redo() override;
    juce::String toString() const override { return "Mode Preset Action"; }

private:
    void returnTo (const Side& side) const;
    void restoreMemory() const;

    Side before, after;
    std::vector<juce::AudioProcessorParameter*> macros;
    TempPresetBrowserModel* catalogue;
    ModesInit* memory;
    Parameters* parameters;
    // The memory is reset by host restores on the host's thread, under this lock, which guards
    // every change of the model.
    const juce::CriticalSection& modelLock;
    ModesInit::MacroMemory memoryCopy;
};
