#pragma once

#include <juce_core/juce_core.h>

// Small helpers shared by the library's files, packs and metadata.
namespace plain_preset_manager::presets
{
constexpr int maxFileNameBytes = 200;

// A name as one file or folder name: trimmed; empty, "." and ".." become "Untitled"; each of
// \ / : * ? " < > | and every control character becomes "_", and so does a leading "~"; cut at
// a character boundary to maxFileNameBytes of UTF-8. The name stored inside a file stays as
// the user typed it.
juce::String sanitiseFileName (juce::String name);

// The property as text when the var is an object holding it (not void); otherwise the default.
juce::String readStringProperty (const juce::var& value, const juce::Identifier& key, const juce::String& defaultValue);

// Makes the var an object when it is not one, and returns that object.
juce::DynamicObject* ensureObject (juce::var& value);

// ensureObject, then makes its property an object when it is not one; returns the child.
juce::DynamicObject* ensureChildObject (juce::var& value, const juce::Identifier& key);

// The first entry equal to the name, both trimmed, ignoring case; -1 when none is.
int indexOfPackNameIgnoreCase (const juce::StringArray& names, const juce::String& name);

// Hashes texts for unordered maps keyed by a path or a metadata key.
struct StringHash
{
    size_t operator() (const juce::String& text) const noexcept { return (size_t) text.hash(); }
};

// Orders names as a person reads them: letters ignoring case, runs of digits by their value
// ("Pack 2" before "Pack 10", "Take 7" with "Take 007"). Negative, 0 or positive; a total order
// whatever the text, so it is safe for sorting names read from disk.
int compareNamesNaturally (const juce::String& a, const juce::String& b);
}
