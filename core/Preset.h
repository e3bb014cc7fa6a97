#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// One catalogue entry: its name (a file name without extension, or a compiled-in name) and the
// text it applies. A compiled-in entry carries its text; an entry on disk carries only its file,
// read when the entry is loaded or drawn, so a catalogue costs next to nothing whatever its
// folders hold.
struct Preset
{
    juce::String name;
    // The compiled-in text; empty for an entry on disk.
    juce::String data;
    // The entry's file; the empty File for a compiled-in entry.
    juce::File file {};
    // The most the file may hold.
    size_t maxFileBytes = 0;

    // `data`, or the file's text as it is now: nothing when the file is gone, is no regular
    // file, cannot be read or has grown beyond maxFileBytes.
    std::optional<juce::String> text() const;
};
