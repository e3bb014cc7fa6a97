/*
 * Runs a folder-backed preset holder over real files in scratch directories. The early tests read
 * its folder listing directly, checking order, filtering, loose files and unusable roots. Others
 * hand the holder to a browser model and watch which text reaches the model's callback as files
 * are added, edited, deleted or replaced between calls. Disk state drives each result, so the
 * order of writes, refreshes and loads within a test matters.
 */
#include <gtest/gtest.h>

#include "core/PresetHolderFile.h"
#include "core/TempPresetBrowserModel.h"

#include <chrono>
#include <functional>
#include <thread>

namespace
{
// A scratch folder tree for one test, removed afterwards.
struct TempTree
{
    TempTree() { root.createDirectory(); }
    ~TempTree() { root.deleteRecursively(); }

    // A fatal assertion returns only from this function, so after a failed write the calling test
    // carries on and may report follow-on failures. Missing parent folders are created first,
    // which lets callers pass nested paths directly.
    void write (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = root.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (text));
    }

    // createTempFile only picks an unused name and creates nothing on disk, which is why the
    // constructor has to make the directory.
    juce::File root = juce::File::createTempFile ("holder-test");
};

// Keeps the listing order, so comparing the result with a literal vector checks sorting as well as
// content.
std::vector<juce::String> names (const Folder& folder)
{
    std::vector<juce::String> result;
    for (const auto& entry : folder.presets)
        result.push_back (entry.name);
    return result;
}
}

TEST (PresetHolderFile, ListsSubFoldersAndMatchingFilesByNameWithAccessToTheirText)
{
    TempTree tree;
    // Created out of order: the listing must not depend on the directory's own order.
    for (const auto* name : { "zeta", "Mid", "alpha", "beta", "Gamma", "delta" })
        tree.write (juce::String ("Pack B/") + name + ".shape", juce::String ("{\"points\": \"") + name + "\"}");
    // The lower-case "pack a" beside "Pack B" exposes a case-sensitive sort, which would put the
    // capital P first.
    tree.write ("pack a/one.shape", "first");
    tree.write ("pack a/readme.txt", "not an entry");
    tree.write ("pack a/deeper/two.shape", "too deep");
    tree.write ("loose.shape", "not in a folder");
    tree.root.getChildFile ("Empty.d").createDirectory();

    PresetHolderFile holder (tree.root.getFullPathName(), "*.shape");
    const auto& folders = holder.getFolders();

    // Fatal because the indexing below would run past the end of a shorter list.
    ASSERT_EQ (folders.size(), 3u);
    EXPECT_EQ (folders[0].name, "Empty");   // a dotted folder name loses its "extension"
    EXPECT_TRUE (folders[0].presets.empty());
    EXPECT_EQ (folders[1].name, "pack a");
    EXPECT_EQ (names (folders[1]), (std::vector<juce::String> { "one" }));
    EXPECT_EQ (folders[1].presets[0].text(), std::optional<juce::String> ("first"));
    EXPECT_EQ (folders[2].name, "Pack B");
    EXPECT_EQ (names (folders[2]), (std::vector<juce::String> { "alpha", "beta", "delta", "Gamma", "Mid", "zeta" }));
    // Index 3 is "Gamma" only when case is ignored; an ordinary character comparison would place
    // it first. Reading its text also shows that sorting keeps each name paired with its own file.
    EXPECT_EQ (folders[2].presets[3].text(), std::optional<juce::String> ("{\"points\": \"Gamma\"}"));
}

// Each row builds its own tree and lists it with "User" as the folder name for loose files. Where
// both "User/mine.shape" and "mine.shape" exist, "mine" must appear once, with the text from
// inside the folder.
TEST (PresetHolderFile, LooseFilesJoinTheFolderTheHolderNamesForThem)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files; // path, text
        std::vector<juce::String> folders;
        std::vector<juce::String> userEntries;
        // Compared only if an entry called "mine" is listed, so the last row can leave it unset.
        juce::String userMineText;
    };
    const Case cases[] = {
        { "no folder of that name: one is made up, in its place by name",
          { { "Basic/a.shape", "A" }, { "Zeta/z.shape", "Z" }, { "mine.shape", "loose" }, { "notes.txt", "not an entry" } },
          { "Basic", "User", "Zeta" }, { "mine" }, "loose" },
        { "the folder exists: they join its files, and its own file of a name wins",
          { { "User/mine.shape", "in the folder" }, { "User/b.shape", "B" }, { "mine.shape", "loose" }, { "c.shape", "C" } },
          { "User" }, { "b", "c", "mine" }, "in the folder" },
        { "no loose files: an existing folder stays as it is",
          { { "User/mine.shape", "in the folder" } }, { "User" }, { "mine" }, "in the folder" },
        { "no loose files and no folder: nothing is made up", { { "Basic/a.shape", "A" } }, { "Basic" }, {}, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TempTree tree;
        for (const auto& [path, text] : c.files)
            tree.write (path, text);

        PresetHolderFile holder (tree.root.getFullPathName(), "*.shape", "User");
        const auto& folders = holder.getFolders();

        std::vector<juce::String> folderNames;
        // Points into the holder's own list, so it is usable only while the holder lives and that
        // list is unchanged.
        const Folder* user = nullptr;
        for (const auto& folder : folders)
        {
            folderNames.push_back (folder.name);
            if (folder.name == "User")
                user = &folder;
        }
        EXPECT_EQ (folderNames, c.folders);
        // An absent folder counts as an empty list here; the folder name comparison above is what
        // tells absent from empty.
        EXPECT_EQ (user != nullptr ? names (*user) : std::vector<juce::String>(), c.userEntries);
        if (user != nullptr)
            for (const auto& entry : user->presets)
                if (entry.name == "mine")
                    EXPECT_EQ (entry.text(), std::optional<juce::String> (c.userMineText));
    }
}

TEST (PresetHolderFile, MissingOrInvalidRootGivesNoFolders)
{
    TempTree tree;
    tree.write ("a file", "x");

    // The elements must all be juce::String, since a braced list of mixed types would not compile
    // in a range-for.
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
    // The callback writes to a local by reference, so that local is declared before the model and
    // outlives it. Ownership of the holders moves into the model.
    TempPresetBrowserModel catalogue ([&] (juce::String, juce::String data) { applied = data; },
                                      [] { return juce::String(); }, std::move (holders), false);

    catalogue.findAndLoad ("User", "d", false);
    EXPECT_EQ (applied, "D");
    EXPECT_EQ (catalogue.currentIndex, 1);

    // "a" sorts before "b" and "d", so after the refresh the selected "d" moves from index 1 to 2.
    tree.write ("User/a.mode", "A");
    catalogue.refresh();
    EXPECT_EQ (catalogue.currentIndex, 2);
    // "d" is now the last of three entries, so this step wraps round to "a"; the next one goes on
    // to "b".
    catalogue.toggleDirection (false, false);
    EXPECT_EQ (applied, "A");

    catalogue.toggleDirection (false, false);
    EXPECT_EQ (applied, "B");
    tree.root.getChildFile ("User/b.mode").deleteFile();
    catalogue.refresh();
    // Only "a" and "d" remain, yet the selection keeps the name "b" and index 1, a position now
    // held by "d".
    EXPECT_EQ (catalogue.currentPreset, "b");
    EXPECT_EQ (catalogue.currentIndex, 1);
    EXPECT_EQ (catalogue.folders[0].presets.size(), 2u);
}

TEST (PresetHolderFile, EntriesHoldNoTextAndFilesBeyondTheCapAreNotListedUntilCutDown)
{
    TempTree tree;
    // The test text is plain ASCII, one byte per character, so 64 characters sit exactly at the
    // cap and are listed, while 65 are left out.
    constexpr size_t cap = 64;
    tree.write ("Big/at the cap.shape", juce::String::repeatedString ("x", (int) cap));
    tree.write ("Big/beyond the cap.shape", juce::String::repeatedString ("x", (int) cap + 1));
    tree.write ("Big/small.shape", "{}");
    // A loose file beyond the cap still shadows nothing and lists nowhere.
    tree.write ("huge.shape", juce::String::repeatedString ("x", (int) cap + 1));

    PresetHolderFile holder (tree.root.getFullPathName(), "*.shape", "User", cap);
    const auto& folders = holder.getFolders();

    ASSERT_EQ (folders.size(), 2u);
    EXPECT_EQ (names (folders[0]), (std::vector<juce::String> { "at the cap", "small" }));
    // The oversized loose file still brings in a second folder, but one without entries.
    EXPECT_TRUE (folders[1].presets.empty());
    for (const auto& entry : folders[0].presets)
    {
        EXPECT_TRUE (entry.data.isEmpty()) << "the text stays on disk";
        EXPECT_EQ (entry.file.getParentDirectory(), tree.root.getChildFile ("Big"));
    }
    EXPECT_EQ (folders[0].presets[0].text(), std::optional<juce::String> (juce::String::repeatedString ("x", (int) cap)));

    // Cut down in place once the folder is old enough for what it holds to be kept: the folder
    // stays as it was, and the file is an entry now.
    std::this_thread::sleep_for (std::chrono::milliseconds (3100));
    // Listing again before the change lets the holder keep a result that lacks the big file, so
    // the last check shows that such a result does not hide the shrunken file.
    EXPECT_EQ (names (holder.getFolders()[0]), (std::vector<juce::String> { "at the cap", "small" }));
    {
        // The stream opens an existing file at its end, hence the rewind and truncate. TempTree's
        // write would swap in a new file through replaceWithText and so alter the folder itself.
        // The inner scope closes the stream, flushing the text before the next listing.
        juce::FileOutputStream out (tree.root.getChildFile ("Big/beyond the cap.shape"));
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (0));
        ASSERT_TRUE (out.truncate().wasOk());
        out.writeText ("{}", false, false, nullptr);
    }
    EXPECT_EQ (names (holder.getFolders()[0]), (std::vector<juce::String> { "at the cap", "beyond the cap", "small" }));
}

TEST (PresetHolderFile, ALoadReadsTheFileAsItIsNowAndRefusesOneGoneOrGrownSinceTheListing)
{
    TempTree tree;
    tree.write ("User/a.mode", "A");
    tree.write ("User/b.mode", "B");

    constexpr size_t cap = 16;
    std::vector<std::unique_ptr<PresetHolder>> holders;
    holders.push_back (std::make_unique<PresetHolderFile> (tree.root.getFullPathName(), "*.mode", juce::String(), cap));
    juce::String applied;
    TempPresetBrowserModel catalogue ([&] (juce::String, juce::String data) { applied = data; },
                                      [] { return juce::String(); }, std::move (holders), false);

    // Written after the model is built, and at 9 characters still under the cap of 16, so the load
    // must deliver the new text.
    tree.write ("User/a.mode", "A, edited");
    catalogue.findAndLoad ("User", "a", false);
    EXPECT_EQ (applied, "A, edited");
    ASSERT_EQ (catalogue.currentPreset, "a");

    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        { "deleted", [&] { tree.root.getChildFile ("User/b.mode").deleteFile(); } },
        { "grown beyond the cap", [&] { tree.write ("User/b.mode", juce::String::repeatedString ("B", (int) cap + 1)); } },
        { "replaced by a folder", [&] { tree.root.getChildFile ("User/b.mode").deleteFile();
                                        tree.root.getChildFile ("User/b.mode").createDirectory(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears whatever the previous row left, including a folder by that name, which a plain
        // write could not replace.
        tree.root.getChildFile ("User/b.mode").deleteRecursively();
        tree.write ("User/b.mode", "B");
        // Refreshing before the change makes "b" a listed entry; with no refresh afterwards, the
        // load itself has to notice that the file is no longer usable.
        catalogue.refresh();
        c.change();

        // A marker that any call of the callback would overwrite, so even an empty text being
        // applied would show.
        applied = "untouched";
        catalogue.findAndLoad ("User", "b", false);
        // From "a" the next entry is "b", so stepping meets the same refusal as loading by name,
        // and the selection must stay on "a" at index 0.
        catalogue.toggleDirection (false, false);
        EXPECT_EQ (applied, "untouched");
        EXPECT_EQ (catalogue.currentPreset, "a");
        EXPECT_EQ (catalogue.currentIndex, 0);
    }
}
