#pragma once

#include <juce_core/juce_core.h>

#include <functional>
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

    // Parses JSON text that came from outside (host state, preset, profile, shape, settings).
    // The parser recurses once per nesting level, so a damaged or hostile file of a few hundred
    // kilobytes of brackets would overflow the stack and take the host down: text nested deeper
    // than maxJsonDepth reads as void, like any other text that is not JSON.
    static constexpr int maxJsonDepth = 64;
    static juce::var parseJson (const juce::String& text);

    // The values that pass, in their order.
    static std::vector<int> filter (std::vector<int> values, const std::function<bool (int)>& keep);
};
