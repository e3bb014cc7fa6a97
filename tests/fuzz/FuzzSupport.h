#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// What every fuzz target needs before its first input: JUCE's message machinery, and a data
// folder of its own so that nothing the readers write or look for is a real user's. libFuzzer
// ends the process with exit(): what the run uses is never torn down, so no destructor runs
// against a half shut-down JUCE.
inline void startFuzzing()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    static const std::string dataFolder = []
    {
        auto folder = juce::File::createTempFile ("vortelle-fuzz-data");
        folder.createDirectory();
        return folder.getFullPathName().toStdString();
    }();
    setenv ("XDG_DATA_HOME", dataFolder.c_str(), 1);
}
