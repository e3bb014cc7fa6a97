#pragma once

#include "core/PresetHolder.h"

// Scans one folder on disk: each direct sub-folder becomes a catalogue folder, and each file in
// it that matches the pattern an entry holding the file's whole text. Files lying directly in
// the root and deeper levels are not listed. Sub-folders and files are listed by name, since
// the order a file system hands them out in is arbitrary.
class PresetHolderFile : public PresetHolder
{
public:
    PresetHolderFile (const juce::String& rootPath, juce::String filePattern);

    // Rescans the disk on every call.
    std::vector<Folder>& getFolders() override;

private:
    juce::File root;
    juce::String pattern;
    std::vector<Folder> folders;
};
