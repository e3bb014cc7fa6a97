#pragma once

#include <juce_core/juce_core.h>

// One catalogue entry: its name (a file name without extension, or a compiled-in name) and the
// whole text it applies. Entries carry their text so that loading one never touches the disk.
struct Preset
{
    juce::String name;
    juce::String data;
};
