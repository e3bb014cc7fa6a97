#pragma once

#include <juce_core/juce_core.h>

#include "preset_library/PresetManager.h"

// Installs the factory content for a user: copies every file of a content folder laid out like
// the maker's data folder ("presets/Vortelle/<Pack>/...", "settings/Vortelle/...") that the user
// does not have yet into the library's presets and settings folders, and marks each factory
// pack as such in the library's metadata, under the key of its installed folder.
//
// Nothing the user has is replaced: an existing file stays whatever it holds, and an existing
// pack entry keeps its other keys and its "isActive". Each file appears whole or not at all,
// under a hidden temporary name the library's scan does not list. The metadata is edited
// through the library's own transaction, so a running plug-in's edits are not lost.
struct FactoryInstaller
{
    struct Result
    {
        bool ok = true;
        juce::String message;
        int filesCopied = 0;
        int filesKept = 0;
        bool metadataWritten = false;
    };

    static Result install (const juce::File& contentFolder, const plain_preset_manager::presets::PresetManager::Options& library);

    // Copies source to target unless target exists. False only on a failed copy; `copied`
    // tells whether it wrote.
    static bool copyIfMissing (const juce::File& source, const juce::File& target, bool& copied);
};
