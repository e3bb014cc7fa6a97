#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The plug-in's one way to read a file that came from outside and to replace a file of its own.
// Its folders are shared with other instances and may hold anything a user, a download or
// another program put there, so:
// - a read takes a regular file only (links followed) and only up to a size: a folder, a FIFO
//   (which would block the reading thread for ever), a device (which would never end), a file
//   larger than the cap or one that grows past it while being read gives nothing, never blocks;
// - a write goes to a hidden sibling first, reaches the disk, and is renamed over the target, so
//   the target is replaced whole or left exactly as it was.
class GuardedFile
{
public:
    static std::optional<juce::MemoryBlock> readBytes (const juce::File& file, size_t maxBytes);

    // The bytes as text: a UTF-8 byte-order mark is dropped, a zero byte ends the text, and bytes
    // that are no UTF-8 become U+FFFD.
    static std::optional<juce::String> readText (const juce::File& file, size_t maxBytes);

    // The parent folder must exist. The temporary sibling is hidden and does not end in the
    // target's extension, so a listing by pattern never shows it. A replaced file keeps its
    // permissions. True only when the new content is in place.
    static bool writeAtomically (const juce::File& target, const void* data, size_t numBytes);
};
