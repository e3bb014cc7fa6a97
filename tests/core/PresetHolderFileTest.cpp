#include <gtest/gtest.h>

#include "core/PresetHolderFile.h"
#include "core/TempPresetBrowserModel.h"

namespace
{
// A scratch folder tree for one test, removed afterwards.
struct TempTree
{
    TempTree() { root.createDirectory(); }
    ~TempTree() { root.deleteRecursively(); }

    void write (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    juce::File root = juce::File::createTempFile ("holder-test");
};

std::vector<juce::String> names (const Folder& folder)
{
    std::vector<juce::String> result;
    for (const auto& entry : folder.presets)
        result.push_back (entry.name);
    return result;
}
}

TEST (PresetHolderFile, ListsSubFoldersAndMatchingFilesByNameWithTheirText)
{
    TempTree tree;
    // Created out of order: the listing must not depend on the directory's own order.
    for (const auto* name : { "zeta", "Mid", "alpha", "beta", "Gamma", "delta" })
        tree.write (juce::String ("Pack B/") + name + ".shape", juce::String ("{\"points\": \"") + name + "\"}");
    tree.write ("pack a/one.shape", "first");
    tree.write ("pack a/readme.txt", "not an entry");
    tree.write ("pack a/deeper/two.shape", "too deep");
    tree.write ("loose.shape", "not in a folder");
    tree.root.getChildFile ("Empty.d").createDirectory();

    PresetHolderFile holder (tree.root.getFullPathName(), "*.shape");
    const auto& folders = holder.getFolders();

    ASSERT_EQ (folders.size(), 3u);
    EXPECT_EQ (folders[0].name, "Empty");   // a dotted folder name loses its "extension"
    EXPECT_TRUE (folders[0].presets.empty());
    EXPECT_EQ (folders[1].name, "pack a");
    EXPECT_EQ (names (folders[1]), (std::vector<juce::String> { "one" }));
    EXPECT_EQ (folders[1].presets[0].data, "first");
    EXPECT_EQ (folders[2].name, "Pack B");
    EXPECT_EQ (names (folders[2]), (std::vector<juce::String> { "alpha", "beta", "delta", "Gamma", "Mid", "zeta" }));
    EXPECT_EQ (folders[2].presets[3].data, "{\"points\": \"Gamma\"}");
}

TEST (PresetHolderFile, MissingOrInvalidRootGivesNoFolders)
{
    TempTree tree;
    tree.write ("a file", "x");

    for (const auto& path : { tree.root.getChildFile ("missing").getFullPathName(),
                              tree.root.getChildFile ("a file").getFullPathName(),
                              juce::String ("relative/path"), juce::String() })
    {
        PresetHolderFile holder (path, "*.mode");
        EXPECT_TRUE (holder.getFolders().empty()) << path;
    }
}

TEST (PresetHolderFile, CatalogueRefreshPicksUpNewFilesAndKeepsADeletedSelection)
{
    TempTree tree;
    tree.write ("User/b.mode", "B");
    tree.write ("User/d.mode", "D");

    std::vector<std::unique_ptr<PresetHolder>> holders;
    holders.push_back (std::make_unique<PresetHolderFile> (tree.root.getFullPathName(), "*.mode"));
    juce::String applied;
    TempPresetBrowserModel catalogue ([&] (juce::String, juce::String data) { applied = data; },
                                      [] { return juce::String(); }, std::move (holders), false);

    catalogue.findAndLoad ("User", "d", false);
    EXPECT_EQ (applied, "D");
    EXPECT_EQ (catalogue.currentIndex, 1);

    tree.write ("User/a.mode", "A");
    catalogue.refresh();
    EXPECT_EQ (catalogue.currentIndex, 2);
    catalogue.toggleDirection (false, false);
    EXPECT_EQ (applied, "A");

    // Entries hold their text: a file deleted after the scan still loads until the next refresh.
    tree.root.getChildFile ("User/b.mode").deleteFile();
    catalogue.toggleDirection (false, false);
    EXPECT_EQ (applied, "B");
    catalogue.refresh();
    EXPECT_EQ (catalogue.currentPreset, "b");
    EXPECT_EQ (catalogue.currentIndex, 1);
    EXPECT_EQ (catalogue.folders[0].presets.size(), 2u);
}
