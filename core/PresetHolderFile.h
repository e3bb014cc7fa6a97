#pragma once

#include "core/PresetHolder.h"

// Scans one folder on disk: each direct sub-folder becomes a catalogue folder, and each regular
// file in it that matches the pattern and holds at most maxEntryBytes an entry naming that file
// (its text is read when the entry is loaded or drawn, never held). Deeper levels are not
// listed. Sub-folders and files are listed by name, since the order a file system hands them out
// in is arbitrary.
//
// Files lying directly in the root are not listed, unless the holder is given a folder for them:
// then they join the sub-folder of that name (made up when there is none), and a file there of
// the same entry name wins over the loose one, so each name loads one entry.
class PresetHolderFile : public PresetHolder
{
public:
    // Profiles and shapes of ours hold under 10 KB; one with every curve at its point limit
    // stays well under this.
    static constexpr size_t defaultMaxEntryBytes = size_t { 1 } << 20;

    PresetHolderFile (const juce::String& rootPath, juce::String filePattern, juce::String looseFilesFolder = {},
                      size_t maxEntryBytes = defaultMaxEntryBytes);

    // Rescans the disk on every call.
    std::vector<Folder>& getFolders() override;

private:
    juce::File root;
    juce::String pattern;
    juce::String looseFilesFolder;
    size_t maxEntryBytes;
    std::vector<Folder> folders;
};
