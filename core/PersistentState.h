#pragma once

#include <juce_core/juce_core.h>

#include "core/DesignSize.h"

// The interface settings record, kept in the settings root's "config" file. Every instance on
// the machine shares the file, so an instance writes only the setting it changed, on top of
// what the file holds at that moment.
struct PersistentState
{
    // The window's width over the design width: from one twelfth of the design (in whole units)
    // to the design itself. The window sizes itself within the same range.
    static constexpr float defaultResizeRatio = 0.175f;
    static constexpr float minResizeRatio = (float) (DesignSize::width / 12) / (float) DesignSize::width;
    static constexpr float maxResizeRatio = 1.0f;

    juce::File file;
    float resizeRatio = defaultResizeRatio;
    bool showWaveformVisualizer = true;
    bool showTooltips = true;
    bool safetyLimiter = true;
    bool lightTheme = false;

    // A ratio from anywhere made usable: not a number, 0 or less gives the default, anything
    // else is held within the range.
    static float safeResizeRatio (double ratio);

    enum class Field
    {
        resizeRatio,
        showWaveformVisualizer,
        showTooltips,
        safetyLimiter,
        lightTheme
    };

    // Reads the file. Values convert as juce::var converts them (1.0 and "true" are on, a
    // ratio may be written as text); a missing key keeps its default. Never throws.
    void deserialize();

    // Writes the whole record as JSON with CR LF line ends, creating the folder first. A file
    // that cannot be written is skipped.
    void serialize() const;

    // Writes this record's value of one field into the file as it is now, under the settings
    // folder's lock: the other settings stay as other instances left them.
    void save (Field field) const;

    // Reads the file when it exists, otherwise writes the defaults to it.
    void load();
};
