#pragma once

#include <juce_core/juce_core.h>

#include "preset_library/LibraryFiles.h"

#include <memory>

// The one reader and writer of the library's structured files (presets and metadata), in the
// form presetsFormat selects: JSON on one line, or the library's XML form in which every value
// carries its type, so int and int64 stay apart and doubles keep all their digits.
namespace plain_preset_manager::presets
{
// The value in the file; void when the file is missing, not a regular file, larger than
// maxBytes, not in the selected form, or nested too deeply.
juce::var parseFormattedVarFile (const juce::File& file, size_t maxBytes = maxPresetFileBytes);

// Replaces the file whole (UTF-8, no byte-order mark, CR LF line ends) or leaves it untouched;
// true when the new content is in place.
bool writeFormattedVarFile (const juce::File& file, const juce::var& value);

std::unique_ptr<juce::XmlElement> varToXmlElement (const juce::var& value, const juce::String& tagName);
juce::var xmlElementToVar (const juce::XmlElement& element);

// The file text writeFormattedVarFile writes for a value.
juce::String formatVarText (const juce::var& value);
}
