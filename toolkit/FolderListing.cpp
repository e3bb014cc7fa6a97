/*
 * Lists a folder without entering its sub-folders, then sorts what it found.
 */
#include "toolkit/FolderListing.h"

#include <algorithm>

juce::Array<juce::File> FolderListing::filesByName (const juce::File& folder, const juce::String& wildcard)
{
    auto listed = folder.findChildFiles (juce::File::findFiles, false, wildcard, juce::File::FollowSymlinks::yes);
    // The comparison is case-sensitive, so "B.png" comes before "a.png".
    std::sort (listed.begin(), listed.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });
    return listed;
}
