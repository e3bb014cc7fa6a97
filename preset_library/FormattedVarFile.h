#pragma once

#include <juce_core/juce_core.h>

#include "guarded_io/GuardedFile.h"
#include "guarded_io/JsonReader.h"

#include <memory>

// The one reader and writer of the library's structured files (presets and metadata), in the
// form presetsFormat selects: JSON on one line, or the library's XML form in which every value
// carries its type, so int and int64 stay apart and doubles keep all their digits.
namespace plain_preset_manager::presets
{
// What a preset may hold: a processor state and a few keys around it.
constexpr JsonReader::Limits presetFileLimits = JsonReader::defaultLimits;

// The metadata holds one entry per pack and one per tagged preset. Its caps keep a read cheap
// (it is read on every scan, and again inside the lock other instances wait on) while leaving
// room for libraries far larger than any real one.
constexpr JsonReader::Limits metadataFileLimits { size_t { 8 } << 20, 64, 20000, 40000 };

// The value in the file, read through GuardedFile and the guarded parsers; void when the file
// is missing, not a regular file, not in the selected form, damaged, or beyond the limits (in
// either form: size, nesting, members of one object, distinct names).
// `problem` (when given) tells why no bytes were read; it stays `none` for a file that was read
// and found damaged.
juce::var parseFormattedVarFile (const juce::File& file, const JsonReader::Limits& limits = presetFileLimits,
                                 GuardedFile::ReadProblem* problem = nullptr);

// The value the bytes of such a file hold, in the selected form. With `openedMembers`, only the
// header JsonHeaderReader describes is built from JSON (the XML form is read whole).
juce::var parseFormattedVarBytes (const char* bytes, size_t numBytes, const JsonReader::Limits& limits,
                                  const juce::StringArray* openedMembers = nullptr);

// Replaces the file whole (UTF-8, no byte-order mark, CR LF line ends) or leaves it untouched;
// true when the new content is in place.
bool writeFormattedVarFile (const juce::File& file, const juce::var& value);

std::unique_ptr<juce::XmlElement> varToXmlElement (const juce::var& value, const juce::String& tagName);
// The value the library's XML form describes; void when an object holds more members, or the
// element more distinct names, than the limits allow. Numbers that do not fit their type read
// as 0.
juce::var xmlElementToVar (const juce::XmlElement& element, const JsonReader::Limits& limits = presetFileLimits);

// The file text writeFormattedVarFile writes for a value.
juce::String formatVarText (const juce::var& value);
}
