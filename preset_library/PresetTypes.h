#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace plain_preset_manager::presets
{
// 1: preset files and the metadata file are XML; any other value: JSON. Read when a manager is
// built (default metadata file name) and by every read and write of a library file.
extern int presetsFormat;

enum class PresetColourTag : int
{
    grey = 0,
    yellow = 1,
    orange = 2,
    red = 3
};

// The words stored in the metadata file. Anything unknown is grey, both ways.
juce::String toString (PresetColourTag tag);
PresetColourTag colourTagFromString (const juce::String& text);

struct PresetInfo
{
    juce::String name;
    juce::String presetId;
    juce::File file;
    PresetColourTag colourTag = PresetColourTag::grey;
    int packIndex = -1;
};

struct PackInfo
{
    juce::String name;
    juce::File folder;
    // May name a file that does not exist.
    juce::File thumbnail;
    // false for a read-only factory pack.
    bool isUserPack = true;
    // false hides the pack from lists filtered to active packs.
    bool isActive = true;
    std::vector<PresetInfo> presets;
};

struct PresetFilter
{
    juce::String searchText;
    // None: every colour.
    std::optional<PresetColourTag> colourTag;
    bool onlyActivePacks = true;
};

// Entries point into the manager's database and live until its next rescan.
struct FilteredPresetList
{
    std::vector<const PresetInfo*> presets;
};
}
