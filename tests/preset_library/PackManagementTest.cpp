/*
 * Drives pack creation, renaming, deletion, hiding, colour tags and pictures through a
 * PresetManager, and checks the result both in the manager's database and in the files it wrote.
 * SetUp puts a small library on disk and then makes the manager, so the tests start from the same
 * packs. Where an operation must be refused, a snapshot of the tree taken before is compared with
 * one taken after. The later tests run a second manager, or a child process, on the same folders;
 * the fixture's manager then has to reload before its database shows what the other side wrote.
 */
#include "tests/preset_library/PackFixture.h"

using namespace librarytest;

namespace
{
using Names = std::vector<std::string>;

// The starting library has two visible user packs, "Mine" and "Other", next to packs that refuse
// to be renamed or deleted. "Mine" holds two preset files but lists one, because "Deep/Bass.tovo"
// lies in a sub-folder; that file shows whether an operation covers the whole folder or just the
// listed presets.
class PackManagement : public LibraryFixture
{
protected:
    // Presets and metadata go to disk before makeManager, so the packs are known from the start
    // and a test needs no reload of its own. Anything a test later writes behind the manager's
    // back does need one.
    void SetUp() override
    {
        writeInitPreset();
        writePreset ("Mine", "Lead.tovo", "Lead");
        writePreset ("Mine", "Deep/Bass.tovo", "Bass");
        writePreset ("Other", "Pad.tovo", "Pad");
        writePreset ("Factory", "Keys.tovo", "Keys");
        writePreset ("Locked", "Bell.tovo", "Bell");
        writePreset ("init", "Start.tovo", "Start");
        writeMetadata ("{\"packs\": {\"" + key ("Factory") + "\": {\"isUserPack\": false}}}");
        auto o = options();
        // "Locked" has no entry in the metadata written above, so its protection comes from this
        // option alone, while "Factory" gets its own from the isUserPack flag.
        o.protectedPackNames = { "Locked" };
        makeManager (o);
    }

    // Packs are keyed by folder name plus a slash, so "Mine" is stored under "Mine/". Presets are
    // keyed by their path below the presets folder, such as "Mine/Lead.tovo", with no slash added.
    static juce::String key (const juce::String& packFolder) { return packFolder + "/"; }
    static juce::String presetKey (const juce::String& path) { return path; }
    juce::File thumbnails() const { return settingsFolder.getChildFile ("thumbnails"); }

    // Tags a preset in the sub-folder, which the database never lists, as the file would hold it.
    void tagUnlisted (const juce::String& path, const juce::String& colour)
    {
        // The tree must already hold a "presets" object here; both callers colour a listed preset
        // first. A failed assertion leaves only this helper, not the test that called it.
        ASSERT_TRUE (manager->editMetadata ([&] (juce::var& tree)
        {
            // The object is reference counted and the var made from it below shares ownership, so
            // it must not be deleted by hand.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("colourTag", colour);
            tree["presets"].getDynamicObject()->setProperty (presetKey (path), juce::var (entry));
            return true;
        }));
    }
};
}

TEST_F (PackManagement, CreatingMakesAnActiveUserPackAndKeepsWhatAnExistingFolderHolds)
{
    // Two pictures show which one is taken: the new pack gets a.png, and the stored index moves on
    // to 1 for the next pack.
    writePicture (settingsFolder.getChildFile ("generic/a.png"), 8, 8);
    writePicture (settingsFolder.getChildFile ("generic/b.png"), 8, 8);

    // The name is trimmed and its slash replaced, so "  New/Pack  " becomes the single folder
    // "New_Pack" instead of a folder inside another.
    ASSERT_TRUE (manager->createPack ("  New/Pack  "));
    ASSERT_NE (pack ("New_Pack"), nullptr);
    EXPECT_TRUE (pack ("New_Pack")->isUserPack);
    EXPECT_EQ (pack ("New_Pack")->thumbnail.getFileName(), "a.png");
    EXPECT_EQ ((int) readMetadata()["nextGenericThumbnailIndex"], 1);

    // An existing folder keeps its presets and gets no second generic picture; a factory pack
    // stays one.
    for (const auto* existing : { "Mine", "Factory" })
    {
        // Success does not mean that a folder was made: an existing pack also answers true. The
        // index checked after the loop is still 1, so neither call used up a generic picture.
        ASSERT_TRUE (manager->createPack (existing)) << existing;
        ASSERT_NE (pack (existing), nullptr);
        EXPECT_EQ (pack (existing)->presets.size(), 1u) << existing;
        EXPECT_TRUE (pack (existing)->isActive);
    }
    EXPECT_TRUE (pack ("Mine")->isUserPack);
    EXPECT_FALSE (pack ("Factory")->isUserPack);
    EXPECT_EQ ((int) readMetadata()["nextGenericThumbnailIndex"], 1);
}

TEST_F (PackManagement, ReservedNamesAreNeitherCreatedNorRenamedTo)
{
    const auto before = snapshotOf (root);
    // The spellings vary case and outer spaces, so comparing the raw text would let some through:
    // " init " has to be trimmed and "INIT" matched whatever its case. Each name is tried for
    // creation and for renaming, as both must apply the same rule.
    for (const auto* name : { "thumbnails", " Thumbnail ", "THUMBNAILS", "INIT", " init ", ".Drums.importing-00ff00ff00ff00ff",
                              "sequencer", " Sequencer ", "packs", " PACKS " })
    {
        EXPECT_FALSE (manager->createPack (name)) << name;
        ASSERT_NE (pack ("Mine"), nullptr);
        EXPECT_FALSE (manager->renamePack (*pack ("Mine"), name)) << name;
    }
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackManagement, RenamingOntoAnExistingSiblingChangesNothing)
{
    presetsFolder.getChildFile ("AFile").replaceWithText ("x");
    const auto before = snapshotOf (root);

    // Four ways to collide: another pack, a plain file instead of a folder, a name that matches
    // only after trimming, and the pack's own name, which counts as taken too.
    for (const auto* name : { "Other", "AFile", " Other ", "Mine" })
    {
        ASSERT_NE (pack ("Mine"), nullptr);
        EXPECT_FALSE (manager->renamePack (*pack ("Mine"), name)) << name;
    }
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackManagement, RenamingMovesThePictureTheEntryAndTheColourTags)
{
    writePicture (thumbnails().getChildFile ("Mine.jpeg"), 8, 8);
    // A picture already named like the new pack belongs to no pack and gives way.
    writePicture (thumbnails().getChildFile ("Renamed.png"), 8, 8);
    manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red);
    tagUnlisted ("Mine/Deep/Bass.tovo", "yellow");
    // Hiding comes before the raw edit because that edit adds a property to the object stored
    // under "Mine/", which must exist by then. It also gives the rename a flag to carry over.
    ASSERT_TRUE (manager->setPackActive (*pack ("Mine"), false));
    ASSERT_TRUE (manager->editMetadata ([] (juce::var& tree)
    {
        tree["packs"][juce::Identifier (key ("Mine"))].getDynamicObject()->setProperty ("genericThumbnail", "b.png");
        // A stale entry under the new name gives way to the moved one.
        tree["packs"].getDynamicObject()->setProperty (key ("Renamed"), juce::JSON::parse (R"({"isUserPack": false})"));
        // Added last so that the order can be checked. The file now holds Factory, Mine, Renamed,
        // Other; after the rename it must read Factory, Renamed, Other, with the moved entry in
        // the place of "Mine" and not at the end.
        tree["packs"].getDynamicObject()->setProperty (key ("Other"), juce::JSON::parse (R"({"isActive": true})"));
        return true;
    }));
    const auto oldKey = key ("Mine");

    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Renamed"));

    ASSERT_NE (pack ("Renamed"), nullptr);
    EXPECT_EQ (pack ("Mine"), nullptr);
    EXPECT_FALSE (pack ("Renamed")->isActive) << "hidden before, hidden after";
    EXPECT_TRUE (pack ("Renamed")->isUserPack);
    EXPECT_EQ (preset ("Renamed", "Lead")->colourTag, PresetColourTag::red);
    EXPECT_TRUE (presetsFolder.getChildFile ("Renamed/Deep/Bass.tovo").existsAsFile());

    // The picture changes its base name but keeps its extension, so Mine.jpeg becomes
    // Renamed.jpeg. The leftover Renamed.png has to go, or the pack would have two pictures under
    // its name.
    const auto image = thumbnails().getChildFile ("Renamed.jpeg");
    EXPECT_TRUE (image.existsAsFile());
    EXPECT_EQ (pack ("Renamed")->thumbnail, image);
    for (const auto* gone : { "Mine.jpeg", "Renamed.png" })
        EXPECT_FALSE (thumbnails().getChildFile (gone).exists()) << gone;

    const auto written = readMetadata();
    // The metadata holds the picture's full path, so moving the file is not enough: without this
    // update the entry would point at Mine.jpeg, which no longer exists.
    EXPECT_EQ (written["packs"][juce::Identifier (key ("Renamed"))]["thumbnail"].toString(), image.getFullPathName());
    EXPECT_FALSE (written["packs"].hasProperty (oldKey)) << "nothing stays under the old name";
    EXPECT_EQ (written["packs"][juce::Identifier (key ("Renamed"))]["genericThumbnail"].toString(), "b.png");
    const juce::StringArray packKeys { key ("Factory"), key ("Renamed"), key ("Other") };
    juce::StringArray writtenKeys;
    for (const auto& property : written["packs"].getDynamicObject()->getProperties())
        writtenKeys.add (property.name.toString());
    EXPECT_EQ (writtenKeys, packKeys) << "the entry keeps its place in the file";
    // The database does not list this preset, so only the file can show that its tag moved. A
    // rename that went through the listed presets alone would leave it under
    // "Mine/Deep/Bass.tovo".
    EXPECT_EQ (written["presets"][juce::Identifier (presetKey ("Renamed/Deep/Bass.tovo"))]["colourTag"].toString(), "yellow");
    EXPECT_FALSE (written["presets"].hasProperty (presetKey ("Mine/Lead.tovo")));
}

TEST_F (PackManagement, DeletingRemovesFolderPicturesAndEveryTagBelowIt)
{
    // One pack can have pictures in more than one format, so deletion must not stop at the first
    // it finds.
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8);
    writePicture (thumbnails().getChildFile ("Mine.jpeg"), 8, 8);
    manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::orange);
    // The counter-check: this tag must survive, which shows that the deletion removes tags by pack
    // and does not clear them all.
    manager->setPresetColourTag (*preset ("Other", "Pad"), PresetColourTag::red);
    tagUnlisted ("Mine/Deep/Bass.tovo", "yellow");
    // Hiding stores something under the pack's key, so the later check that the key is gone has an
    // entry to look for.
    manager->setPackActive (*pack ("Mine"), false);

    ASSERT_TRUE (manager->deletePack (*pack ("Mine")));

    EXPECT_EQ (pack ("Mine"), nullptr);
    EXPECT_FALSE (presetsFolder.getChildFile ("Mine").exists());
    EXPECT_FALSE (thumbnails().getChildFile ("Mine.png").exists());
    EXPECT_FALSE (thumbnails().getChildFile ("Mine.jpeg").exists());

    const auto written = readMetadata();
    EXPECT_FALSE (written["packs"].hasProperty (key ("Mine")));
    EXPECT_FALSE (written["presets"].hasProperty (presetKey ("Mine/Lead.tovo")));
    EXPECT_FALSE (written["presets"].hasProperty (presetKey ("Mine/Deep/Bass.tovo")));
    EXPECT_EQ (preset ("Other", "Pad")->colourTag, PresetColourTag::red);
}

TEST_F (PackManagement, ReadOnlyPacksRefuseRenameAndDelete)
{
    const auto before = snapshotOf (root);
    for (const auto* name : { "Factory", "Locked", "init", "INIT" })
    {
        ASSERT_NE (pack (name), nullptr) << name;
        EXPECT_FALSE (manager->renamePack (*pack (name), "Elsewhere")) << name;
        EXPECT_FALSE (manager->deletePack (*pack (name))) << name;
        EXPECT_FALSE (manager->setPackThumbnail (*pack (name), thumbnails())) << name;
    }
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackManagement, AHiddenPackStaysListedAndFactoryPacksCanBeHidden)
{
    for (const auto* name : { "Mine", "Factory" })
    {
        EXPECT_TRUE (manager->setPackActive (*pack (name), false)) << name;
        ASSERT_NE (pack (name), nullptr) << name;
        EXPECT_FALSE (pack (name)->isActive) << name;
    }
    // Hiding changes isActive alone; a factory pack must not turn into a user pack, and so become
    // deletable, by being hidden.
    EXPECT_FALSE (pack ("Factory")->isUserPack);

    // A hidden pack is still found by pack(), but its presets drop out of the default filter.
    // "Lead" and "Keys" are the listed presets of the two packs hidden above.
    const auto visible = manager->getFilteredPresets ({});
    for (const auto* p : visible.presets)
        EXPECT_TRUE (p->name != "Lead" && p->name != "Keys") << p->name;

    EXPECT_TRUE (manager->setPackActive (*pack ("Mine"), true));
    EXPECT_TRUE (pack ("Mine")->isActive);
}

TEST_F (PackManagement, ColourTagsAreStoredAsWordsGreyIncluded)
{
    // Grey is also what an untagged preset reports, so the database alone could not tell a stored
    // grey from a missing tag. Coming after red, it must overwrite that word in the file and not
    // just be left out.
    const std::vector<std::pair<PresetColourTag, const char*>> cases {
        { PresetColourTag::yellow, "yellow" }, { PresetColourTag::red, "red" }, { PresetColourTag::grey, "grey" },
    };
    for (const auto& [tag, word] : cases)
    {
        // Presets of factory packs and the INIT preset are tagged like any other.
        for (const auto& [packName, presetName] : std::vector<std::pair<const char*, const char*>> { { "Mine", "Lead" }, { "Factory", "Keys" }, { "INIT", "INIT" } })
        {
            ASSERT_TRUE (manager->setPresetColourTag (*preset (packName, presetName), tag));
            EXPECT_EQ (preset (packName, presetName)->colourTag, tag) << word;
        }
        EXPECT_EQ (readMetadata()["presets"][juce::Identifier (presetKey ("Mine/Lead.tovo"))]["colourTag"].toString(), word);
    }
}

TEST_F (PackManagement, APictureReplacesTheOtherKindsOnlyOnceItIsInPlace)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8, juce::Colours::red);
    // The upper-case extension shows that the stored name is put in lower case: X.JPG becomes
    // Mine.jpg. Comparing the bytes shows that the picture is copied as it is, not encoded again.
    const auto chosen = root.getChildFile ("X.JPG");
    writePicture (chosen, 16, 16);

    ASSERT_TRUE (manager->setPackThumbnail (*pack ("Mine"), chosen));
    const auto target = thumbnails().getChildFile ("Mine.jpg");
    EXPECT_EQ (bytesOf (target), bytesOf (chosen));
    EXPECT_FALSE (thumbnails().getChildFile ("Mine.png").exists());
    EXPECT_EQ (pack ("Mine")->thumbnail, target);
    EXPECT_EQ (readMetadata()["packs"][juce::Identifier (key ("Mine"))]["thumbnail"].toString(), target.getFullPathName());
    // The copy goes through a temporary name, and none may stay behind in the folder once the
    // picture is in place.
    EXPECT_EQ (thumbnails().findChildFiles (juce::File::findFiles, false, "__thumbnail_import_*").size(), 0);

    // The current picture chosen again stays.
    ASSERT_TRUE (manager->setPackThumbnail (*pack ("Mine"), target));
    // Source and target are the same file here, so removing the old picture before copying the new
    // one would lose both.
    EXPECT_EQ (bytesOf (target), bytesOf (chosen));
}

TEST_F (PackManagement, UnusablePicturesAreRefusedAndTouchNothing)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8);
    const auto folder = root.getChildFile ("pictures");
    folder.createDirectory();
    folder.getChildFile ("text.gif").replaceWithText ("GIF89a");
    folder.getChildFile ("notapng.png").replaceWithText ("plain text");
    // pngDeclaring writes 97 bytes whatever size it declares, so a limit on file size cannot catch
    // this one: the declared 30000 x 30000 comes to 900 million pixels and must be refused from
    // the header, before decoding. Both temporary blocks live until the call returns.
    folder.getChildFile ("huge.png").replaceWithData (pngDeclaring (30000, 30000).getData(), pngDeclaring (30000, 30000).getSize());
    // One pixel over the accepted edge of 4096, and with few pixels in all, so it is the limit on
    // a single side that refuses it.
    folder.getChildFile ("wide.png").replaceWithData (pngDeclaring (4097, 16).getData(), pngDeclaring (4097, 16).getSize());
    // Its size of 16 x 16 is harmless, so what gets it refused is that no picture data follows the
    // header.
    folder.getChildFile ("header-only.png").replaceWithData (pngDeclaring (16, 16).getData(), pngDeclaring (16, 16).getSize());
    writePicture (folder.getChildFile ("big.jpg"), 8, 8);
    {
        // A real picture made larger than any pack picture needs to be.
        juce::FileOutputStream out (folder.getChildFile ("big.jpg"));
        // The stream opens an existing file at its end, so the JPEG stays intact in front and the
        // file exceeds the limit by the JPEG's own length. The surrounding block closes the
        // stream, which flushes it before anything reads the file.
        out.writeRepeatedByte (0, (size_t) maxPackImageFileBytes);
    }
    // Opening a named pipe for reading blocks until something writes to it. The kind of file must
    // therefore be checked before it is opened; otherwise this test would hang instead of failing.
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.png").getFullPathName().toRawUTF8(), 0600), 0);

    const auto before = snapshotOf (root);
    for (const auto* name : { "missing.png", "text.gif", "notapng.png", "huge.png", "wide.png", "header-only.png", "big.jpg", "fifo.png" })
        EXPECT_FALSE (manager->setPackThumbnail (*pack ("Mine"), folder.getChildFile (name))) << name;
    EXPECT_EQ (snapshotOf (root), before);

    // The limits themselves are accepted.
    writePicture (folder.getChildFile ("wide-edge.png"), 4096, 1);
    writePicture (folder.getChildFile ("tall-edge.jpg"), 1, 4096);
    EXPECT_TRUE (isAcceptablePackImage (folder.getChildFile ("wide-edge.png")));
    EXPECT_TRUE (isAcceptablePackImage (folder.getChildFile ("tall-edge.jpg")));
}

TEST_F (PackManagement, LinksInsideAPackAreNeitherFollowedNorDeletedThrough)
{
    const auto outside = root.getChildFile ("outside");
    // The path climbs out of the presets folder, so this preset belongs to no pack and is
    // reachable from one only through the link made below.
    writePreset ("../outside", "Keep.tovo", "Keep");
    const auto mine = presetsFolder.getChildFile ("Mine");
    ASSERT_TRUE (outside.createSymbolicLink (mine.getChildFile ("toOutside"), false));
    // This link leads back to the pack that contains it, so a scan that followed links would go
    // round in circles. After the rename its target no longer exists, and the deletion has to
    // remove such a dangling link as well.
    ASSERT_TRUE (mine.createSymbolicLink (mine.getChildFile ("Deep/loop"), false));
    manager->reloadDatabase();

    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Moved"));
    ASSERT_TRUE (manager->deletePack (*pack ("Moved")));
    EXPECT_FALSE (presetsFolder.getChildFile ("Moved").exists());
    EXPECT_TRUE (outside.getChildFile ("Keep.tovo").existsAsFile());
}

TEST_F (PackManagement, AnEditThatCannotBeWrittenReportsFalseAndRenameMovesBack)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8);
    {
        // Another instance holds the library for longer than an edit waits.
        const LibraryLock other (settingsFolder.getChildFile (".preset_metadata.xml.lock"), 0);
        ASSERT_TRUE (other.isLocked());
        // Taken with the lock already held, so that a lock file counts in both snapshots and
        // cannot pass for a change made by the rename.
        const auto before = snapshotOf (root);
        EXPECT_FALSE (manager->renamePack (*pack ("Mine"), "Renamed"));
        EXPECT_EQ (snapshotOf (root), before);
        EXPECT_FALSE (manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red));
    }
    // The refused tag must not linger in memory either: the preset still reports grey. With the
    // lock released at the end of the block, the same call then succeeds.
    EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::grey);
    EXPECT_TRUE (manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red));
}

TEST_F (PackManagement, NamesStartingWithATildeStayInsideTheLibrary)
{
    // Dropped in by hand: the library itself never names a file like this.
    writePresetFile (juce::File (presetsFolder.getFullPathName() + "/Mine/~Odd.tovo"), R"({"name":"Odd","plugin":"TestPlug","state":{}})");
    // The manager has not seen the new file yet. It was written through a joined full path because
    // juce::File treats a name starting with a tilde as an absolute path, so looking it up as a
    // child would leave the folder.
    manager->reloadDatabase();
    ASSERT_TRUE (manager->setPresetColourTag (*preset ("Mine", "Odd"), PresetColourTag::orange));

    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Renamed"));
    ASSERT_NE (preset ("Renamed", "Odd"), nullptr);
    EXPECT_EQ (preset ("Renamed", "Odd")->colourTag, PresetColourTag::orange);

    // A copy refuses the name rather than write it anywhere else.
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // A tilde name that matches no user can end up relative to the working directory. An empty
    // folder is made current for the copy, so that any stray file would show there.
    const auto scratch = root.getChildFile ("cwd");
    ASSERT_TRUE (scratch.createDirectory().wasOk() && scratch.setAsCurrentWorkingDirectory());
    const auto copied = copyFolderWithoutLinks (presetsFolder.getChildFile ("Renamed"), root.getChildFile ("copy"));
    // The working directory belongs to the whole process, so it is restored before the checks and
    // later tests do not inherit it.
    cwd.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (copied);
    EXPECT_EQ (snapshotOf (scratch), TreeSnapshot {});
    EXPECT_FALSE (juce::File (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + "/Odd.tovo").exists());
}

//==============================================================================
namespace
{
// What an instance that read the database earlier does to the pack "Other".
struct StaleEditCase
{
    const char* label;
    bool markReadOnlyFirst; // otherwise the first instance hides the pack
    // One signature lets the table hold every edit; only the edit that sets a picture uses the
    // last argument.
    std::function<bool (PresetManager&, const PackInfo&, const juce::File& picture)> staleEdit;
    bool staleEditSucceeds;
    // The name to look the pack up by once the edit is done: "Renamed" after a successful rename,
    // otherwise still "Other".
    const char* packAfterwards;
    bool activeAfterwards, userPackAfterwards;
};
}

// One instance changes a pack (or the factory installer marks it read-only); another, whose
// database is older, then edits the same pack. Both edits count, and a pack marked read-only
// in between is not renamed, deleted or given a picture.
TEST_F (PackManagement, AnInstanceWithAStaleDatabaseKeepsTheOtherInstancesFlags)
{
    const auto picture = root.getChildFile ("picture.png");
    writePicture (picture, 8, 8);
    const auto hide = [] (PresetManager& m, const PackInfo& p, const juce::File&) { return m.setPackActive (p, false); };
    const auto show = [] (PresetManager& m, const PackInfo& p, const juce::File&) { return m.setPackActive (p, true); };
    const auto rename = [] (PresetManager& m, const PackInfo& p, const juce::File&) { return m.renamePack (p, "Renamed"); };
    const auto remove = [] (PresetManager& m, const PackInfo& p, const juce::File&) { return m.deletePack (p); };
    const auto setPicture = [] (PresetManager& m, const PackInfo& p, const juce::File& f) { return m.setPackThumbnail (p, f); };

    // Take "marked read-only, then hidden": the file says isUserPack false while the stale manager
    // still believes true. Hiding must change isActive alone and end with both flags false;
    // writing back the stale entry as a whole would make the pack a user pack again.
    const StaleEditCase cases[] {
        { "hidden, then given a picture",          false, setPicture, true,  "Other",   false, true },
        { "hidden, then renamed",                  false, rename,     true,  "Renamed", false, true },
        { "marked read-only, then hidden",         true,  hide,       true,  "Other",   false, false },
        { "marked read-only, then shown",          true,  show,       true,  "Other",   true,  false },
        { "marked read-only, then renamed",        true,  rename,     false, "Other",   true,  false },
        { "marked read-only, then deleted",        true,  remove,     false, "Other",   true,  false },
        { "marked read-only, then given a picture", true, setPicture, false, "Other",   true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Made and initialised before the first edit, so that its database is the older one. A new
        // one is needed for each case, as the previous one has already made its edit.
        PresetManager stale (manager->getOptions(), plugin.getter(), plugin.applier());
        stale.initialise();

        if (c.markReadOnlyFirst)
            ASSERT_TRUE (manager->editMetadata ([] (juce::var& tree)
            {
                auto entry = juce::JSON::parse (R"({"isUserPack": false})");
                tree["packs"].getDynamicObject()->setProperty ("Other/", entry);
                return true;
            }));
        else
            ASSERT_TRUE (manager->setPackActive (*pack ("Other"), false));

        const PackInfo* stalePack = nullptr;
        for (const auto& p : stale.getPacks())
            if (p.name == "Other")
                stalePack = &p;
        ASSERT_NE (stalePack, nullptr);
        // Confirms that the instance really is stale: both flags still read true although the file
        // already says otherwise for one of them.
        ASSERT_TRUE (stalePack->isUserPack && stalePack->isActive);
        EXPECT_EQ (c.staleEdit (stale, *stalePack, picture), c.staleEditSucceeds);

        // The fixture's manager made the first edit but knows nothing of the stale one until it
        // reads the library again.
        manager->reloadDatabase();
        const auto* after = pack (c.packAfterwards);
        ASSERT_NE (after, nullptr);
        EXPECT_EQ (after->isActive, c.activeAfterwards);
        EXPECT_EQ (after->isUserPack, c.userPackAfterwards);
        if (! c.staleEditSucceeds)
            EXPECT_FALSE (thumbnails().getChildFile ("Other.png").exists());

        // Back to a visible user pack named "Other" without a picture.
        if (pack ("Renamed") != nullptr)
            ASSERT_TRUE (presetsFolder.getChildFile ("Renamed").moveFileTo (presetsFolder.getChildFile ("Other")));
        for (const auto* name : { "Other.png", "Renamed.png" })
            thumbnails().getChildFile (name).deleteFile();
        ASSERT_TRUE (manager->editMetadata ([] (juce::var& tree)
        {
            tree["packs"].getDynamicObject()->removeProperty ("Other/");
            tree["packs"].getDynamicObject()->removeProperty ("Renamed/");
            return true;
        }));
        // The next case dereferences pack ("Other") at once, so the manager has to know the
        // restored folder and the removed entries by then.
        manager->reloadDatabase();
    }
}

//==============================================================================
// Each instance works from the database it read before the other one's edits.
TEST_F (PackManagement, InterleavedEditsOfTwoInstancesWithStaleDatabasesAllReachTheFile)
{
    PresetManager second (manager->getOptions(), plugin.getter(), plugin.applier());
    second.initialise();
    const auto secondPack = [&second] (const juce::String& name) -> const PackInfo&
    {
        for (const auto& p : second.getPacks())
            if (p.name == name)
                return p;
        // A reference cannot stand for "not found", so a missing pack throws, which the test
        // framework reports as a failure.
        throw std::runtime_error ("no pack " + name.toStdString());
    };

    ASSERT_TRUE (manager->setPresetColourTag (*preset ("Other", "Pad"), PresetColourTag::red));
    ASSERT_TRUE (second.setPackActive (secondPack ("Factory"), false));
    // By now the file holds a change this manager never read, the hidden "Factory". Writing out
    // its own database whole would show that pack again.
    ASSERT_TRUE (manager->setPackActive (*pack ("Other"), false));
    // This tag is unknown to the first manager when it renames "Mine" on the next line. It must
    // still move along, so "Lead" has to come out yellow under "Renamed".
    ASSERT_TRUE (second.setPresetColourTag (secondPack ("Mine").presets.front(), PresetColourTag::yellow));
    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Renamed"));
    // The second instance still knows "Mine" by its old name; its edit must neither bring that
    // entry back nor undo the rename.
    ASSERT_TRUE (second.setPresetColourTag (secondPack ("Factory").presets.front(), PresetColourTag::orange));

    manager->reloadDatabase();
    EXPECT_EQ (preset ("Other", "Pad")->colourTag, PresetColourTag::red);
    EXPECT_FALSE (pack ("Other")->isActive);
    EXPECT_FALSE (pack ("Factory")->isActive);
    EXPECT_FALSE (pack ("Factory")->isUserPack);
    EXPECT_EQ (preset ("Renamed", "Lead")->colourTag, PresetColourTag::yellow);
    EXPECT_EQ (preset ("Factory", "Keys")->colourTag, PresetColourTag::orange);
}

TEST_F (PackManagement, EditsOfTwoProcessesAtOnceAllReachTheFile)
{
    // Each side makes 60 edits, 40 tags and 20 hidden packs, so 120 edits compete for one metadata
    // file and a lost update has many chances to show.
    constexpr int rounds = 40;
    for (int i = 0; i < rounds; ++i)
    {
        writePreset ("Parent", "p" + juce::String (i) + ".tovo", "p" + juce::String (i));
        writePreset ("Child", "c" + juce::String (i) + ".tovo", "c" + juce::String (i));
        presetsFolder.getChildFile ("Hide" + juce::String (i)).createDirectory();
    }
    manager->reloadDatabase();

    // Both sides edit from the database they read now, never rescanning in between.
    const auto edit = [this] (const juce::String& side, bool hideOdd)
    {
        // The returned lambda outlives this call, so the side's name is captured by value.
        return [this, side, hideOdd]
        {
            // Built inside the lambda, so each process makes its own manager after the fork
            // instead of sharing one set up before it.
            PresetManager m (manager->getOptions(), plugin.getter(), plugin.applier());
            m.initialise();
            // A copy, so the loops below do not walk the manager's own list while its edits run.
            const auto packs = m.getPacks();
            bool ok = true;
            for (int i = 0; i < rounds; ++i)
            {
                for (const auto& p : packs)
                {
                    // The first letter of the side gives the preset's name: "Child" in round 7
                    // looks for "c7". The edit stands before "&& ok" so that it still runs after
                    // an earlier one has failed.
                    if (p.name == side)
                        for (const auto& entry : p.presets)
                            if (entry.name == side.substring (0, 1).toLowerCase() + juce::String (i))
                                ok = m.setPresetColourTag (entry, PresetColourTag::red) && ok;
                    // Splits the packs by parity: with hideOdd true this side hides Hide3 and
                    // skips Hide4, which the other side hides. No pack is edited by both.
                    if (p.name == "Hide" + juce::String (i) && (i % 2 == 1) == hideOdd)
                        ok = m.setPackActive (p, false) && ok;
                }
            }
            return ok;
        };
    };

    // The constructor forks, so the child is already running when the parent starts its own edits
    // on the next line. A failed expectation in the child would not reach this process, so the
    // work returns a bool that comes back as the exit code.
    ChildProcessRun child (edit ("Child", true));
    EXPECT_TRUE (edit ("Parent", false)());
    EXPECT_TRUE (child.wait());

    manager->reloadDatabase();
    for (int i = 0; i < rounds; ++i)
    {
        EXPECT_EQ (preset ("Parent", "p" + juce::String (i))->colourTag, PresetColourTag::red) << i;
        EXPECT_EQ (preset ("Child", "c" + juce::String (i))->colourTag, PresetColourTag::red) << i;
        EXPECT_FALSE (pack ("Hide" + juce::String (i))->isActive) << i;
    }
}
