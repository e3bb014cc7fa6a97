#include "core/UndoableAction_ModePreset.h"
#include "core/TempPresetBrowserModel.h"

UndoableAction_ModePreset::UndoableAction_ModePreset (juce::String prevFolder, juce::String prevName,
                                                      juce::String newFolder, juce::String newName,
                                                      std::vector<float> prevValues, std::vector<float> newValues,
                                                      std::vector<juce::AudioProcessorParameter*> macroParameters,
                                                      TempPresetBrowserModel* model, ModesInit* macroMemory,
                                                      const juce::CriticalSection& lock)
    : previousFolder (std::move (prevFolder)), previousName (std::move (prevName)),
      folder (std::move (newFolder)), name (std::move (newName)),
      previousMacroValues (std::move (prevValues)), macroValues (std::move (newValues)),
      macros (std::move (macroParameters)), catalogue (model), memory (macroMemory), memoryLock (lock),
      memoryCopy (macroMemory != nullptr ? macroMemory->getRememberedValues() : ModesInit::MacroMemory())
{
}

void UndoableAction_ModePreset::undo()
{
    // A previous profile that has disappeared still gets its macro values and memory back.
    if (catalogue != nullptr)
        catalogue->findAndLoad (previousFolder, previousName, true);

    setMacros (previousMacroValues);

    restoreMemory();
}

void UndoableAction_ModePreset::redo()
{
    if (catalogue != nullptr)
        catalogue->findAndLoad (folder, name, true);

    // A replayed load leaves the macros alone, so the values the load gave them are put back
    // too; otherwise a redo would keep the earlier profile's macro settings.
    setMacros (macroValues);

    restoreMemory();
}

void UndoableAction_ModePreset::setMacros (const std::vector<float>& values) const
{
    for (size_t i = 0; i < macros.size() && i < values.size(); ++i)
        if (macros[i] != nullptr)
            macros[i]->setValueNotifyingHost (values[i]);
}

void UndoableAction_ModePreset::restoreMemory() const
{
    const juce::ScopedLock locked (memoryLock);
    if (memory != nullptr)
        memory->setRememberedValues (memoryCopy);
}
