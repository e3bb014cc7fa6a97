#include "core/PresetHolderFile.h"

#include "core/VeskUtils.h"

#include <algorithm>

namespace
{
// Case-insensitive, with an exact comparison to break ties, so the listing is the same on every
// machine whatever the directory order.
bool sortsBefore (const juce::String& a, const juce::String& b)
{
    if (const int folded = a.compareIgnoreCase (b); folded != 0)
        return folded < 0;
    return a.compare (b) < 0;
}

void sortByFileName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return sortsBefore (a.getFileName(), b.getFileName()); });
}

// The loose files whose entry names no file of the folder already has.
void addUnshadowed (juce::Array<juce::File>& files, const juce::Array<juce::File>& loose)
{
    for (const auto& file : loose)
    {
        const auto name = file.getFileNameWithoutExtension();
        if (std::none_of (files.begin(), files.end(), [&name] (const juce::File& f) { return f.getFileNameWithoutExtension() == name; }))
            files.add (file);
    }
}
}

PresetHolderFile::PresetHolderFile (const juce::String& rootPath, juce::String filePattern, juce::String looseFolder)
    : root (juce::File::isAbsolutePath (rootPath) ? juce::File (rootPath) : juce::File()),
      pattern (std::move (filePattern)),
      looseFilesFolder (std::move (looseFolder))
{
}

std::vector<Folder>& PresetHolderFile::getFolders()
{
    folders.clear();

    if (root == juce::File() || ! root.isDirectory())
        return folders;

    auto subFolders = root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByFileName (subFolders);

    juce::Array<juce::File> loose;
    if (looseFilesFolder.isNotEmpty())
        loose = root.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::yes);

    const auto addFolder = [this] (const juce::String& name, juce::Array<juce::File> files)
    {
        sortByFileName (files);
        Folder folder;
        folder.name = name;

        // Only regular files of a sane size are read: a FIFO or a device named like an entry
        // would block or never end, and every entry is read whole.
        for (const auto& file : files)
            if (const auto text = VeskUtils::readTextFile (file))
                folder.presets.push_back ({ file.getFileNameWithoutExtension(), *text });

        folders.push_back (std::move (folder));
    };

    for (const auto& subFolder : subFolders)
    {
        const auto name = subFolder.getFileNameWithoutExtension();
        auto files = subFolder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::yes);

        if (! loose.isEmpty() && name == looseFilesFolder)
        {
            addUnshadowed (files, loose);
            loose.clear();
        }

        addFolder (name, std::move (files));
    }

    if (! loose.isEmpty())
    {
        addFolder (looseFilesFolder, std::move (loose));
        // In its place by name, as if the folder existed.
        std::rotate (std::upper_bound (folders.begin(), folders.end() - 1, folders.back(),
                                       [] (const Folder& a, const Folder& b) { return sortsBefore (a.name, b.name); }),
                     folders.end() - 1, folders.end());
    }

    return folders;
}
