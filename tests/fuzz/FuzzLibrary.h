#pragma once

#include "FuzzSupport.h"

#include "preset_library/PresetManager.h"

#include <memory>

// A preset library of its own, on folders below a temporary root, for the targets that feed
// the library's readers; made once per run and never torn down (see FuzzSupport.h).
struct FuzzLibrary
{
    static FuzzLibrary& instance()
    {
        static auto* library = new FuzzLibrary();
        return *library;
    }

    juce::File root = juce::File::createTempFile ("fuzz-library");
    juce::File presets = root.getChildFile ("presets");
    std::unique_ptr<plain_preset_manager::presets::PresetManager> manager;

    FuzzLibrary()
    {
        using plain_preset_manager::presets::PresetManager;
        PresetManager::Options options;
        options.pluginName = "Vortelle";
        options.presetsFolder = presets;
        options.settingsFolder = root.getChildFile ("settings");
        options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
        options.settingsFolder.createDirectory();
        presets.createDirectory();
        manager = std::make_unique<PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        manager->initialise();
    }
};
