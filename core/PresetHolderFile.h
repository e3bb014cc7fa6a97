#pragma once

#include "core/PresetHolder.h"

// Scans one folder on disk: each direct sub-folder becomes a catalogue folder, and each file in
// it that matches the pattern an entry holding the file's whole text. Deeper levels are not
// listed. Sub-folders and files are listed by name, since the order a file system hands them out
// in is arbitrary.
//
// Files lying directly in the root are not listed, unless the holder is given a folder for them:
// then they join the sub-folder of that name (made up when there is none), and a file there of
// the same entry name wins over the loose one, so each name loads one entry.
class PresetHolderFile : public PresetHolder
{
public:
    PresetHolderFile (const juce::String& rootPath, juce::String filePattern, juce::String looseFilesFolder = {});

    // Rescans the disk on every call.
    std::vector<Folder>& getFolders() override;

private:
    juce::File root;
    juce::String pattern;
    juce::String looseFilesFolder;
    std::vector<Folder> folders;
};
