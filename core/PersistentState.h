#pragma once

#include <juce_core/juce_core.h>

// The interface settings record, kept in the settings root's "config" file. Every instance on
// the machine shares the file, so an instance writes only the setting it changed, on top of
// what the file holds at that moment.
struct PersistentState
{
    juce::File file;
    float resizeRatio = 0.175f;
    bool showWaveformVisualizer = true;
    bool showTooltips = true;
    bool safetyLimiter = true;
    bool lightTheme = false;

    // The window's width over the 3728 design width: from one twelfth of the design to the
    // design itself. The window sizes itself within the same range.
    static constexpr float defaultResizeRatio = 0.175f;
    static constexpr float minResizeRatio = (float) (3728 / 12) / 3728.0f;
    static constexpr float maxResizeRatio = 1.0f;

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
