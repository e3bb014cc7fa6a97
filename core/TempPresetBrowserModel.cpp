/*
 * Loads named text entries through an ordered set of listeners and rolls the selection back when
 * the one that applies them throws. Stepping, random picks and lookup by name choose from the
 * folders that refresh copied out of the holders, read the entry's text through loadListedEntry
 * and pass it to loadEntry, which records the outgoing selection and state before notifying. The
 * lock is re-entrant, so a listener may call back into the model on the same thread.
 */
#include "core/TempPresetBrowserModel.h"
#include "core/MyLogger.h"
#include "core/ScopedTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

TempPresetBrowserModel::TempPresetBrowserModel (LoadCallback loadFunction,
                                                std::function<juce::String()> getter,
                                                std::vector<std::unique_ptr<PresetHolder>> sources,
                                                bool sortByName)
    : stateGetter (std::move (getter)),
      holders (std::move (sources)),
      sortAlphabetically (sortByName)
{
    // This first registration takes id 0, the lowest key in the map, so the load function runs
    // ahead of every listener added later.
    loadFunctionId = addLoadCallback (std::move (loadFunction), true);
    refresh();
}

TempPresetBrowserModel::~TempPresetBrowserModel() = default;

juce::String TempPresetBrowserModel::getCurrentPresetName() const
{
    const juce::ScopedLock scopedLock (lock());
    return currentPreset;
}

void TempPresetBrowserModel::load (juce::String folder, juce::String name, juce::String data, bool isReplay)
{
    const juce::ScopedLock scopedLock (lock());
    loadEntry (folder, name, data, isReplay);
}

bool TempPresetBrowserModel::loadEntry (const juce::String& folder, const juce::String& name, const juce::String& data, bool isReplay)
{
    // The three previous fields are about to be overwritten, so their old values are kept for a
    // rollback. With A previous and B current, a failed load of C ends with A previous and B
    // current again.
    const auto replacedFolder = previousFolder, replacedPreset = previousPreset, replacedState = previousState;

    previousFolder = currentFolder;
    previousPreset = currentPreset;
    // The state has to be read before the listeners run, because the load function may replace it.
    previousState = stateGetter ? stateGetter() : juce::String();
    currentFolder = folder;
    currentPreset = name;

    if (notifyListeners (name, data, isReplay))
        return true;

    // The entry was not applied: the catalogue goes back to describing what is in force.
    currentFolder = previousFolder;
    currentPreset = previousPreset;
    previousFolder = replacedFolder;
    previousPreset = replacedPreset;
    previousState = replacedState;
    return false;
}

bool TempPresetBrowserModel::loadListedEntry (const juce::String& folder, const Preset& entry, bool isReplay)
{
    const auto text = entry.text();
    if (! text.has_value())
    {
        MyLogger::write ("-- not loaded: " + entry.file.getFullPathName() + " is gone, is no regular file, cannot be read or holds more than "
                         + juce::String ((juce::uint64) entry.maxFileBytes) + " bytes");
        return false;
    }
    return loadEntry (folder, entry.name, *text, isReplay);
}

void TempPresetBrowserModel::notifyLoadCallbacks (juce::String name, juce::String data, bool isReplay)
{
    const juce::ScopedLock scopedLock (lock());
    // No selection changes here, so a throwing load function leaves nothing to take back and the
    // result is dropped; it still keeps later listeners from being called.
    notifyListeners (name, data, isReplay);
}

bool TempPresetBrowserModel::notifyListeners (const juce::String& name, const juce::String& data, bool isReplay)
{
    // Looks each next listener up by id and calls a copy, so a listener may add or remove
    // listeners (itself included) while it runs.
    for (int lastId = std::numeric_limits<int>::min();;)
    {
        // Finds the lowest id above the last one called. No iterator is held across a call, so
        // erasing entries cannot break the walk, and a listener added meanwhile has a higher id
        // and is reached in this same pass.
        const auto it = loadCallbacks.upper_bound (lastId);
        if (it == loadCallbacks.end())
            break;

        lastId = it->first;

        if (isReplay)
        {
            const auto flag = receivesReplays.find (lastId);
            if (flag == receivesReplays.end() || ! flag->second)
                continue;
        }

        const auto callback = it->second;
        if (! callback)
            continue;

        try
        {
            callback (name, data);
        }
        catch (...)
        {
            // Entry texts come from files anyone can edit: whatever they make a listener throw
            // stays here. Without the load function the entry is not in force.
            if (lastId == loadFunctionId)
                return false;
        }
    }

    return true;
}

int TempPresetBrowserModel::addLoadCallback (LoadCallback callback, bool replays)
{
    // Views register and leave on the message thread while a host's state restore may be
    // calling the listeners on its own thread.
    const juce::ScopedLock scopedLock (lock());
    const int id = nextCallbackId++;
    loadCallbacks[id] = std::move (callback);
    receivesReplays[id] = replays;
    return id;
}

void TempPresetBrowserModel::removeLoadCallback (int id)
{
    const juce::ScopedLock scopedLock (lock());
    loadCallbacks.erase (id);
}

void TempPresetBrowserModel::refresh()
{
    const juce::ScopedLock scopedLock (lock());
    folders.clear();

    // Copies each holder's folders, so the sort below leaves the holders' own order alone. Folders
    // of the same name from two holders stay separate.
    for (auto& holder : holders)
        if (holder != nullptr)
            for (const auto& folder : holder->getFolders())
                folders.push_back (folder);

    if (folders.empty())
        return;

    if (sortAlphabetically)
    {
        const auto byName = [] (const auto& a, const auto& b) { return a.name.compareIgnoreCase (b.name) < 0; };
        std::sort (folders.begin(), folders.end(), byName);
        for (auto& folder : folders)
            std::sort (folder.presets.begin(), folder.presets.end(), byName);
    }

    // Looks the index up again, as entries may have moved. If the selected name is gone the old
    // index stays, even beyond the folder's end; toggleDirection wraps it into range: index 7 in a
    // folder of 3 steps forward to 8 and lands on 2.
    if (currentPreset.isNotEmpty())
        for (const auto& folder : folders)
            if (folder.name == currentFolder)
                for (size_t i = 0; i < folder.presets.size(); ++i)
                    if (folder.presets[i].name == currentPreset)
                        currentIndex = (int) i;

    if (onRefresh)
        onRefresh();
}

namespace
{
// Keeps the owner beside the hook so that clearRefreshHook can recover it with
// std::function::target. The owner is only compared, never dereferenced.
struct OwnedRefreshHook
{
    const void* owner;
    std::function<void()> hook;

    void operator()() const
    {
        if (hook)
            hook();
    }
};
} // namespace

void TempPresetBrowserModel::setRefreshHook (const void* owner, std::function<void()> hook)
{
    onRefresh = OwnedRefreshHook { owner, std::move (hook) };
}

void TempPresetBrowserModel::clearRefreshHook (const void* owner)
{
    if (const auto* installed = onRefresh.target<OwnedRefreshHook>(); installed != nullptr && installed->owner == owner)
        onRefresh = nullptr;
}

void TempPresetBrowserModel::findAndLoad (juce::String folder, juce::String name, bool isReplay)
{
    const juce::ScopedLock scopedLock (lock());
    ScopedTimer timer ("TempPresetBrowserModel::findAndLoad");
    MyLogger::write ("-- find and load " + folder + ", " + name);

    // Listeners may refresh the catalogue, so the matches are collected before any load.
    std::vector<std::pair<int, Preset>> matches;

    for (const auto& candidate : folders)
        if (candidate.name == folder)
            for (size_t i = 0; i < candidate.presets.size(); ++i)
                if (candidate.presets[i].name == name)
                    matches.emplace_back ((int) i, candidate.presets[i]);

    // Each match that loads replaces the selection, so with duplicates the last one to succeed
    // stays current. The index is set first for listeners to see, and put back when the load
    // fails.
    for (const auto& [index, entry] : matches)
    {
        const int indexBefore = currentIndex;
        currentIndex = index;
        if (! loadListedEntry (folder, entry, isReplay))
            currentIndex = indexBefore;
    }

    MyLogger::write ("-- end of find and load");
}

// The pointer leads into folders and is invalid after a refresh, so callers copy what they need
// before loading.
const Folder* TempPresetBrowserModel::folderToStepIn() const
{
    for (const auto& folder : folders)
        if (folder.name == currentFolder)
            return &folder;

    return folders.empty() ? nullptr : &folders.front();
}

void TempPresetBrowserModel::toggleDirection (bool backwards, bool isReplay)
{
    const juce::ScopedLock scopedLock (lock());
    const auto* folder = folderToStepIn();
    if (folder == nullptr || folder->presets.empty())
        return;

    const double n = (double) folder->presets.size();
    const int indexBefore = currentIndex;
    const double stepped = (double) currentIndex + (backwards ? -1.0 : 1.0);
    // fmod keeps the sign of its first argument, so adding n and reducing again wraps a backward
    // step: with 3 entries, 0 goes to -1, then to 2. Forward from 2 gives 3, then 0. The empty
    // check above keeps n from being zero.
    currentIndex = (int) std::fmod (std::fmod (stepped, n) + n, n);

    // A copy: the listeners may refresh the catalogue and replace the folder.
    const auto folderName = folder->name;
    const auto entry = folder->presets[(size_t) currentIndex];

    if (! loadListedEntry (folderName, entry, isReplay))
        currentIndex = indexBefore;
}

void TempPresetBrowserModel::randomizeWithinCurrentFolder()
{
    const juce::ScopedLock scopedLock (lock());
    const auto* folder = folderToStepIn();
    if (folder == nullptr || folder->presets.empty())
        return;

    // Rounding (n - 1) x u gives the two end entries half the weight of the inner ones; kept, as
    // it is the pick users know.
    const int last = (int) folder->presets.size() - 1;
    const double u = (double) std::rand() / 2147483647.0;
    // With 4 entries last is 3: u = 0.1 gives 0.3 and picks 0, u = 0.5 gives 1.5 and picks 2.
    const int index = juce::jlimit (0, last, (int) std::round (u * (double) last));

    const auto folderName = folder->name;
    const auto entry = folder->presets[(size_t) index];
    loadListedEntry (folderName, entry, true);
}
