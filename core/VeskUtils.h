#pragma once

#include "guarded_io/JsonReader.h"

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>
#include <vector>

// Shared helpers of the plug-in core.
struct VeskUtils
{
    // The shared application-data folder that holds the maker's "presets" and "settings" trees.
    // On Linux this is $XDG_DATA_HOME (default ~/.local/share); JUCE's common data folder would
    // be /opt, which users cannot write.
    static juce::File sharedDataFolder();

    // "<shared data>/TOVO Audio/settings/Vortelle": config, user profiles, shapes and images.
    static juce::File miscRootFolder();

    // "<shared data>/TOVO Audio/presets/Vortelle": the preset library's pack root.
    static juce::File presetsRootFolder();

    // "<shared data>/TOVO Audio/presets/Vortelle/packs": the presets catalogue's folder.
    static juce::File presetsFolder();

    // Writes text as UTF-8 without a byte-order mark and with CR LF line ends, creating missing
    // parent folders first. The file is replaced only once the whole text is written; returns
    // false and leaves any existing file untouched when it cannot be written.
    static bool writeTextFile (const juce::File& file, const juce::String& text);

    // Beat lengths and grid steps: "1/d" when x is within 0.001 of 1/d for d in 64, 48, 32, 24,
    // 16, 8, 4, 2 (first match wins); otherwise the plain number ("1", "16").
    static juce::String printFraction (float x);

    // Parses JSON text that came from outside (host state, preset, profile, shape, settings,
    // library metadata) with JsonReader's guards: anything damaged, hostile or beyond the limits
    // reads as void, like any other text that is not JSON.
    static constexpr int maxJsonDepth = JsonReader::defaultLimits.maxDepth;
    static juce::var parseJson (const juce::String& text, const JsonReader::Limits& limits = JsonReader::defaultLimits);

    // The text of a file from outside, or nothing when it is no regular file (a FIFO would block
    // the reading thread for ever, a device would never end), is larger than maxBytes or cannot
    // be read. A UTF-8 byte-order mark is dropped; bytes that are no UTF-8 become U+FFFD.
    static constexpr size_t maxTextFileBytes = size_t { 4 } << 20;
    static std::optional<juce::String> readTextFile (const juce::File& file, size_t maxBytes = maxTextFileBytes);

    // Preset and shape names for display: the first letter or digit of every word upper case, the
    // others lower case. Anything that is neither letter, digit nor apostrophe ends a word, so
    // "hello-world" gives "Hello-World" and "don't" stays one word.
    static juce::String titleCase (const juce::String& text);

    // Reduce the clip region to its current bounds with only the top (or only the bottom)
    // corners rounded: the first and last rows of a list inside a rounded frame. Set the row's
    // area as the clip first.
    static void roundedClipTop (juce::Graphics& g, float cornerSize);
    static void roundedClipBottom (juce::Graphics& g, float cornerSize);

    // The values that pass, in their order.
    static std::vector<int> filter (std::vector<int> values, const std::function<bool (int)>& keep);
};
