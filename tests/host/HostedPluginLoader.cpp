/*
 * Resolves a format name and an identifier to plug-in descriptions, then instantiates the first
 * match; a failed lookup and a failed creation both return null.
 */
#include "tests/host/HostedPluginLoader.h"

std::unique_ptr<juce::AudioPluginInstance> HostedPluginLoader::load (juce::AudioPluginFormatManager& manager, const juce::String& formatName,
                                                                     const juce::String& identifier, const juce::FileSearchPath& lv2Folders,
                                                                     double sampleRate, int blockSize, juce::String& error)
{
    // An already filled manager is left alone, so reusing one doesn't register its formats twice.
    if (manager.getNumFormats() == 0)
        manager.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;
    for (auto* format : manager.getFormats())
    {
        if (format->getName() != formatName)
            continue;
        // The returned paths are dropped: the search is run to load the bundles the URI lookup
        // below needs.
        if (formatName == "LV2")
            format->searchPathsForPlugins (lv2Folders, true, false);
        format->findAllTypesForFile (found, identifier);
    }

    if (found.isEmpty())
    {
        error = "no " + formatName + " plug-in found for " + identifier;
        return nullptr;
    }

    auto instance = manager.createPluginInstance (*found[0], sampleRate, blockSize, error);
    if (instance != nullptr)
        instance->enableAllBuses();
    return instance;
}
