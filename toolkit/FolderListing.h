#pragma once

#include <juce_core/juce_core.h>

// The artwork folders' files in one order on every machine. The file system lists a folder in
// an order of its own, so where two files could serve (a repeated frame number, two names of one
// profile) the one taken would otherwise differ between machines.
struct FolderListing
{
    // The folder's files matching the wildcard, links followed, sorted by file name.
    static juce::Array<juce::File> filesByName (const juce::File& folder, const juce::String& wildcard);
};
