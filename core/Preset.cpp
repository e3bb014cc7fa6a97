/*
 * Fetches an entry's text on demand, keeping no copy.
 */
#include "core/Preset.h"

#include "guarded_io/GuardedFile.h"

std::optional<juce::String> Preset::text() const
{
    // Empty data still counts as text, not as nothing.
    if (file == juce::File())
        return data;
    return GuardedFile::readText (file, maxFileBytes);
}
