#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <optional>

// The only ways the preset library touches file contents. Library folders are shared with other
// instances and may hold anything a user or another program put there, so reads take regular
// files only and only up to a size, parsing refuses nesting deep enough to exhaust the stack,
// and writes replace a file whole or not at all.
namespace plain_preset_manager::presets
{
constexpr size_t maxPresetFileBytes = 4u << 20;
constexpr size_t maxMetadataFileBytes = 32u << 20;

// JSON arrays and objects, or XML elements, nested deeper than this read as nothing. The
// library's own files nest a few levels; the XML form spends three elements per level.
constexpr int maxJsonNesting = 64;
constexpr int maxXmlNesting = 3 * maxJsonNesting + 8;

// The bytes of a regular file (links followed) of at most maxBytes, decoded like JUCE decodes
// text files. Anything else (missing, a folder, a FIFO, a device, too large, unreadable) gives
// nothing, without blocking.
std::optional<juce::String> readRegularTextFile (const juce::File& file, size_t maxBytes);

// Writes the bytes to a new file beside the target (a hidden name that does not end in the
// target's extension), makes sure they reached the disk, then renames it over the target.
// On any failure the temporary file is removed, the target is left exactly as it was, and the
// result is false. The parent folder must exist.
bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes);

// Text with "\n" line ends turned into "\r\n" (existing "\r\n" pairs stay as they are).
juce::String withCrLfLineEnds (const juce::String& text);

juce::var parseJsonWithNestingLimit (const juce::String& text);
std::unique_ptr<juce::XmlElement> parseXmlWithNestingLimit (const juce::String& text);

// folder/name, where name is only ever one component of the path. A name that the file system
// would read as something else ("", ".", "..", a leading "~", one holding a separator) gives
// the empty juce::File, so nothing is ever read or written outside the folder.
juce::File childFile (const juce::File& folder, const juce::String& name);
}
