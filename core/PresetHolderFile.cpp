#include "core/PresetHolderFile.h"

#include "guarded_io/GuardedFile.h"

#include <algorithm>
#include <utility>
#include <vector>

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

using Listed = std::vector<GuardedFile::ListedFile>;

void sortByFileName (juce::Array<juce::File>& files)
{
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return sortsBefore (a.getFileName(), b.getFileName()); });
}

void sortByFileName (Listed& files)
{
    // Each name is made once, not at every comparison: a folder may hold thousands of files.
    std::vector<std::pair<juce::String, GuardedFile::ListedFile>> named;
    named.reserve (files.size());
    for (auto& listed : files)
        named.emplace_back (listed.file.getFileName(), std::move (listed));
    std::sort (named.begin(), named.end(), [] (const auto& a, const auto& b) { return sortsBefore (a.first, b.first); });
    for (size_t i = 0; i < files.size(); ++i)
        files[i] = std::move (named[i].second);
}

// The loose files whose entry names no file of the folder already has.
void addUnshadowed (Listed& files, const Listed& loose)
{
    for (const auto& listed : loose)
    {
        const auto name = listed.file.getFileNameWithoutExtension();
        if (std::none_of (files.begin(), files.end(), [&name] (const GuardedFile::ListedFile& f) { return f.file.getFileNameWithoutExtension() == name; }))
            files.push_back (listed);
    }
}
}

PresetHolderFile::PresetHolderFile (const juce::String& rootPath, juce::String filePattern, juce::String looseFolder, size_t maxBytes)
    : root (juce::File::isAbsolutePath (rootPath) ? juce::File (rootPath) : juce::File()),
      pattern (std::move (filePattern)),
      looseFilesFolder (std::move (looseFolder)),
      maxEntryBytes (maxBytes)
{
}

std::vector<Folder>& PresetHolderFile::getFolders()
{
    folders.clear();

    if (root == juce::File() || ! root.isDirectory())
        return folders;

    auto subFolders = root.findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::yes);
    sortByFileName (subFolders);

    // The names are what a listing needs, with the sizes last seen: an entry's file is checked
    // again when it is read, so a listing need not look at every file of a large folder.
    Listed loose;
    if (looseFilesFolder.isNotEmpty())
        loose = GuardedFile::listRegularFiles (root, pattern, false);

    const auto addFolder = [this] (const juce::String& name, Listed files)
    {
        sortByFileName (files);
        Folder folder;
        folder.name = name;

        // Only regular files within the cap are listed: a FIFO or a device named like an entry
        // would block or never end when loaded, and a file beyond the cap is no entry of ours.
        // The size is the one last seen, and a file cut down in place leaves its folder as it
        // was: one beyond the cap then is looked at again.
        for (const auto& listed : files)
        {
            auto size = listed.stamp.size;
            if ((juce::uint64) size > maxEntryBytes)
                size = GuardedFile::stampOf (listed.file).value_or (GuardedFile::Stamp {}).size;
            if ((juce::uint64) size <= maxEntryBytes)
                folder.presets.push_back ({ listed.file.getFileNameWithoutExtension(), {}, listed.file, maxEntryBytes });
        }

        folders.push_back (std::move (folder));
    };

    for (const auto& subFolder : subFolders)
    {
        const auto name = subFolder.getFileNameWithoutExtension();
        auto files = GuardedFile::listRegularFiles (subFolder, pattern, false);

        if (! loose.empty() && name == looseFilesFolder)
        {
            addUnshadowed (files, loose);
            loose.clear();
        }

        addFolder (name, std::move (files));
    }

    if (! loose.empty())
    {
        addFolder (looseFilesFolder, std::move (loose));
        // In its place by name, as if the folder existed.
        std::rotate (std::upper_bound (folders.begin(), folders.end() - 1, folders.back(),
                                       [] (const Folder& a, const Folder& b) { return sortsBefore (a.name, b.name); }),
                     folders.end() - 1, folders.end());
    }

    return folders;
}
