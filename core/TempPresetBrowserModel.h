#pragma once

#include "core/Folder.h"
#include "core/PresetHolder.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// A catalogue of named folders of named entries (profiles, presets or graph shapes), gathered
// from one or more holders. It does not know what an entry means: a load hands the
// entry's name and text to the registered listeners, the first of which (the load function given
// at construction) applies it. Each load remembers the selection and the state it replaced so
// that the undo history can put them back.
//
// Every function that changes the selection or the folders takes the model's state lock when one
// is set (setStateLock); readers of the public fields on another thread hold it themselves.
class TempPresetBrowserModel
{
public:
    using LoadCallback = std::function<void (juce::String name, juce::String data)>;

    TempPresetBrowserModel (LoadCallback loadFunction,
                            std::function<juce::String()> stateGetter,
                            std::vector<std::unique_ptr<PresetHolder>> holders,
                            bool sortAlphabetically);
    ~TempPresetBrowserModel();

    // Makes the entry current and tells the listeners. A replay (undo, redo, host recall, random
    // pick) reaches only the listeners registered for replays. When the load function throws,
    // the load is undone: the selection and the previous fields are put back and no other
    // listener hears of it; a throwing display listener does not stop the ones after it.
    void load (juce::String folder, juce::String name, juce::String data, bool isReplay);
    void notifyLoadCallbacks (juce::String name, juce::String data, bool isReplay);

    // Ids count up from 0 and are never reused; the registrar removes its listener by id.
    int addLoadCallback (LoadCallback callback, bool receivesReplays);
    void removeLoadCallback (int id);

    // Rebuilds the folders from the holders, keeping the selection by name.
    void refresh();

    // Loads every entry of every folder matching both names exactly (case-sensitive).
    void findAndLoad (juce::String folder, juce::String name, bool isReplay);

    // Steps within the current folder (or the first one) with wrap-around. Does nothing when
    // there is no entry to step to.
    void toggleDirection (bool backwards, bool isReplay);

    // Loads a random entry of the current folder (or the first one) as a replay; the stepping
    // position stays where it was. Does nothing when there is no entry to pick.
    void randomizeWithinCurrentFolder();

    // The lock that guards the whole model (Parameters::getStateLock); set once by the owner.
    void setStateLock (const juce::CriticalSection* lock) noexcept { stateLock = lock; }
    // The current entry's name, read under the lock.
    juce::String getCurrentPresetName() const;

    std::vector<Folder> folders;

private:
    std::map<int, LoadCallback> loadCallbacks;
    std::map<int, bool> receivesReplays;
    int nextCallbackId = 0;

public:
    // Called at the end of a refresh that found folders; a later setter replaces an earlier one.
    std::function<void()> onRefresh;

    // onRefresh for a view that lists the catalogue and may die before it. Clearing empties the
    // hook only while it is still the one `owner` installed, so a view going away cannot silence
    // the view that replaced its hook.
    void setRefreshHook (const void* owner, std::function<void()> hook);
    void clearRefreshHook (const void* owner);

    juce::String currentFolder, currentPreset;

private:
    std::function<juce::String()> stateGetter;

public:
    juce::String previousFolder, previousPreset, previousState;
    int currentIndex = 0;

    // True keeps this catalogue out of randomisation.
    bool locked = true;

private:
    std::vector<std::unique_ptr<PresetHolder>> holders;
    bool sortAlphabetically;
    int loadFunctionId = -1;
    const juce::CriticalSection* stateLock = nullptr;
    juce::CriticalSection unsharedLock;
    const juce::CriticalSection& lock() const noexcept { return stateLock != nullptr ? *stateLock : unsharedLock; }

    // False when the load function failed and the load was taken back.
    bool loadEntry (const juce::String& folder, const juce::String& name, const juce::String& data, bool isReplay);
    // loadEntry with the entry's text as its file holds it now. An entry whose file vanished, was
    // replaced by something else or grew beyond its cap since the listing loads nothing and says
    // so in the log; the selection stays.
    bool loadListedEntry (const juce::String& folder, const Preset& entry, bool isReplay);
    bool notifyListeners (const juce::String& name, const juce::String& data, bool isReplay);
    const Folder* folderToStepIn() const;

    JUCE_DECLARE_NON_COPYABLE (TempPresetBrowserModel)
};
