#include "core/UndoableAction_ModePreset.h"
#include "core/ModeState.h"
#include "core/TempPresetBrowserModel.h"

UndoableAction_ModePreset::UndoableAction_ModePreset (Side sideBefore, Side sideAfter,
                                                      std::vector<juce::AudioProcessorParameter*> macroParameters,
                                                      TempPresetBrowserModel* model, ModesInit* macroMemory,
                                                      Parameters* modelParameters, const juce::CriticalSection& lock)
    : before (std::move (sideBefore)), after (std::move (sideAfter)),
      macros (std::move (macroParameters)), catalogue (model), memory (macroMemory), parameters (modelParameters),
      modelLock (lock),
      memoryCopy (macroMemory != nullptr ? macroMemory->getRememberedValues() : ModesInit::MacroMemory())
{
}

void UndoableAction_ModePreset::undo()
{
    returnTo (before);
    restoreMemory();
}

void UndoableAction_ModePreset::redo()
{
    // A replayed load leaves the macros alone, so the values the load gave them are put back
    // too; otherwise a redo would keep the earlier profile's macro settings.
    returnTo (after);
    restoreMemory();
}

void UndoableAction_ModePreset::returnTo (const Side& side) const
{
    const juce::ScopedLock locked (modelLock);

    // A profile that has disappeared still gets its macro values and memory back; its internal
    // values are put back only over the profile they belong to.
    if (catalogue != nullptr)
    {
        catalogue->findAndLoad (side.folder, side.name, true);
        if (parameters != nullptr && catalogue->currentFolder == side.folder && catalogue->currentPreset == side.name)
            ModeState::restoreValuesInForce (side.valuesInForce, *parameters);
    }

    for (size_t i = 0; i < macros.size() && i < side.macroValues.size(); ++i)
        if (macros[i] != nullptr)
            macros[i]->setValueNotifyingHost (side.macroValues[i]);
}

void UndoableAction_ModePreset::restoreMemory() const
{
    const juce::ScopedLock locked (modelLock);
    if (memory != nullptr)
        memory->setRememberedValues (memoryCopy);
}
