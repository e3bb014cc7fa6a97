#include "core/PresetHolderFile.h"

#include "core/VeskUtils.h"

#include <algorithm>

namespace
{
// Case-insensitive, with an exact comparison to break ties, so the listing is the same on every
// machine whatever the directory order.
void sortByFileName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto nameA = a.getFileName();
        const auto nameB = b.getFileName();
        if (const int folded = nameA.compareIgnoreCase (nameB); folded != 0)
            return folded < 0;
        return nameA.compare (nameB) < 0;
    });
}
}

PresetHolderFile::PresetHolderFile (const juce::String& rootPath, juce::String filePattern)
    : root (juce::File::isAbsolutePath (rootPath) ? juce::File (rootPath) : juce::File()),
      pattern (std::move (filePattern))
{
}

std::vector<Folder>& PresetHolderFile::getFolders()
{
    folders.clear();

    if (root == juce::File() || ! root.isDirectory())
        return folders;

    auto subFolders = root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByFileName (subFolders);

    for (const auto& subFolder : subFolders)
    {
        Folder folder;
        folder.name = subFolder.getFileNameWithoutExtension();

        auto files = subFolder.findChildFiles (juce::File::findFiles, false, pattern, juce::File::FollowSymlinks::yes);
        sortByFileName (files);

        // Only regular files of a sane size are read: a FIFO or a device named like an entry
        // would block or never end, and every entry is read whole.
        for (const auto& file : files)
            if (const auto text = VeskUtils::readTextFile (file))
                folder.presets.push_back ({ file.getFileNameWithoutExtension(), *text });

        folders.push_back (std::move (folder));
    }

    return folders;
}
