#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Finds and instantiates a built plug-in the way a host does, through JUCE's own hosting
// classes (the process must compile JUCE with JUCE_PLUGINHOST_VST3 / _LV2).
class HostedPluginLoader
{
public:
    // `formatName` "VST3": `identifier` is the bundle's path. "LV2": a plug-in URI, looked up in
    // `lv2Folders` (JUCE's LV2 host reads no LV2_PATH). Hosted instances start with their buses
    // off: they come back with all of them on. Null with `error` set when nothing loads.
    static std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager&, const juce::String& formatName,
                                                            const juce::String& identifier, const juce::FileSearchPath& lv2Folders,
                                                            double sampleRate, int blockSize, juce::String& error);
};
