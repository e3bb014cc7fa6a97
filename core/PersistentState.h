#pragma once

#include <juce_core/juce_core.h>

// The interface settings record, kept in the settings root's "config" file.
struct PersistentState
{
    juce::File file;
    float resizeRatio = 0.175f;
    bool showWaveformVisualizer = true;
    bool showTooltips = true;
    bool safetyLimiter = true;
    bool lightTheme = false;

    // Reads the file; every key that is missing, of the wrong type, not finite or out of range
    // keeps its default. Never throws.
    void deserialize();

    // Writes the record as JSON with CR LF line ends, creating the folder first. A file that
    // cannot be written is skipped.
    void serialize() const;

    // Reads the file when it exists, otherwise writes the defaults to it.
    void load();
};
