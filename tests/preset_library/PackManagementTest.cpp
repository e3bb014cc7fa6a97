#include "tests/preset_library/PackFixture.h"

using namespace librarytest;

namespace
{
using Names = std::vector<std::string>;

class PackManagement : public LibraryFixture
{
protected:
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
        o.protectedPackNames = { "Locked" };
        makeManager (o);
    }

    juce::String key (const juce::String& packFolder) const { return PresetManager::metadataKey (presetsFolder.getChildFile (packFolder)); }
    juce::String presetKey (const juce::String& path) const { return PresetManager::metadataKey (presetsFolder.getChildFile (path)); }
    juce::File thumbnails() const { return settingsFolder.getChildFile ("thumbnails"); }

    // Tags a preset in the sub-folder, which the database never lists, as the file would hold it.
    void tagUnlisted (const juce::String& path, const juce::String& colour)
    {
        ASSERT_TRUE (manager->editMetadata ([&] (juce::var& tree)
        {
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
    writePicture (settingsFolder.getChildFile ("generic/a.png"), 8, 8);
    writePicture (settingsFolder.getChildFile ("generic/b.png"), 8, 8);

    ASSERT_TRUE (manager->createPack ("  New/Pack  "));
    ASSERT_NE (pack ("New_Pack"), nullptr);
    EXPECT_TRUE (pack ("New_Pack")->isUserPack);
    EXPECT_EQ (pack ("New_Pack")->thumbnail.getFileName(), "a.png");
    EXPECT_EQ ((int) readMetadata()["nextGenericThumbnailIndex"], 1);

    // An existing folder keeps its presets and gets no second generic picture; a factory pack
    // stays one.
    for (const auto* existing : { "Mine", "Factory" })
    {
        ASSERT_TRUE (manager->createPack (existing)) << existing;
        ASSERT_NE (pack (existing), nullptr);
        EXPECT_EQ (pack (existing)->presets.size(), 1u) << existing;
        EXPECT_TRUE (pack (existing)->isActive);
    }
    EXPECT_TRUE (pack ("Mine")->isUserPack);
    EXPECT_FALSE (pack ("Factory")->isUserPack);
    EXPECT_EQ ((int) readMetadata()["nextGenericThumbnailIndex"], 1);
}

TEST_F (PackManagement, NamesTheScanHidesOrProtectsAreNotCreated)
{
    const auto before = snapshotOf (root);
    for (const auto* name : { "thumbnails", " Thumbnail ", "THUMBNAILS", "INIT", " init ", ".Drums.importing-00ff00ff00ff00ff" })
        EXPECT_FALSE (manager->createPack (name)) << name;
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackManagement, RenamingOntoAnExistingSiblingChangesNothing)
{
    presetsFolder.getChildFile ("AFile").replaceWithText ("x");
    const auto before = snapshotOf (root);

    for (const auto* name : { "Other", "AFile", " Other ", "Mine" })
    {
        ASSERT_NE (pack ("Mine"), nullptr);
        EXPECT_FALSE (manager->renamePack (*pack ("Mine"), name)) << name;
    }
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackManagement, RenamingCarriesThePictureAndTheColourTags)
{
    writePicture (thumbnails().getChildFile ("Mine.jpeg"), 8, 8);
    // A picture already named like the new pack belongs to no pack and gives way.
    writePicture (thumbnails().getChildFile ("Renamed.png"), 8, 8);
    manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red);
    tagUnlisted ("Mine/Deep/Bass.tovo", "yellow");
    const auto oldKey = key ("Mine");

    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Renamed"));

    ASSERT_NE (pack ("Renamed"), nullptr);
    EXPECT_EQ (pack ("Mine"), nullptr);
    EXPECT_EQ (preset ("Renamed", "Lead")->colourTag, PresetColourTag::red);
    EXPECT_TRUE (presetsFolder.getChildFile ("Renamed/Deep/Bass.tovo").existsAsFile());

    const auto image = thumbnails().getChildFile ("Renamed.jpeg");
    EXPECT_TRUE (image.existsAsFile());
    EXPECT_EQ (pack ("Renamed")->thumbnail, image);
    for (const auto* gone : { "Mine.jpeg", "Renamed.png" })
        EXPECT_FALSE (thumbnails().getChildFile (gone).exists()) << gone;

    const auto written = readMetadata();
    EXPECT_EQ (written["packs"][juce::Identifier (key ("Renamed"))]["thumbnail"].toString(), image.getFullPathName());
    EXPECT_TRUE (written["packs"].hasProperty (oldKey)) << "the old entry stays";
    EXPECT_EQ (written["presets"][juce::Identifier (presetKey ("Renamed/Deep/Bass.tovo"))]["colourTag"].toString(), "yellow");
    EXPECT_FALSE (written["presets"].hasProperty (presetKey ("Mine/Lead.tovo")));
}

TEST_F (PackManagement, DeletingRemovesFolderPicturesAndEveryTagBelowIt)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8);
    writePicture (thumbnails().getChildFile ("Mine.jpeg"), 8, 8);
    manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::orange);
    manager->setPresetColourTag (*preset ("Other", "Pad"), PresetColourTag::red);
    tagUnlisted ("Mine/Deep/Bass.tovo", "yellow");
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
    EXPECT_FALSE (pack ("Factory")->isUserPack);

    const auto visible = manager->getFilteredPresets ({});
    for (const auto* p : visible.presets)
        EXPECT_TRUE (p->name != "Lead" && p->name != "Keys") << p->name;

    EXPECT_TRUE (manager->setPackActive (*pack ("Mine"), true));
    EXPECT_TRUE (pack ("Mine")->isActive);
}

TEST_F (PackManagement, ColourTagsAreStoredAsWordsGreyIncluded)
{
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
    const auto chosen = root.getChildFile ("X.JPG");
    writePicture (chosen, 16, 16);

    ASSERT_TRUE (manager->setPackThumbnail (*pack ("Mine"), chosen));
    const auto target = thumbnails().getChildFile ("Mine.jpg");
    EXPECT_EQ (bytesOf (target), bytesOf (chosen));
    EXPECT_FALSE (thumbnails().getChildFile ("Mine.png").exists());
    EXPECT_EQ (pack ("Mine")->thumbnail, target);
    EXPECT_EQ (readMetadata()["packs"][juce::Identifier (key ("Mine"))]["thumbnail"].toString(), target.getFullPathName());
    EXPECT_EQ (thumbnails().findChildFiles (juce::File::findFiles, false, "__thumbnail_import_*").size(), 0);

    // The current picture chosen again stays.
    ASSERT_TRUE (manager->setPackThumbnail (*pack ("Mine"), target));
    EXPECT_EQ (bytesOf (target), bytesOf (chosen));
}

TEST_F (PackManagement, UnusablePicturesAreRefusedAndTouchNothing)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 8, 8);
    const auto folder = root.getChildFile ("pictures");
    folder.createDirectory();
    folder.getChildFile ("text.gif").replaceWithText ("GIF89a");
    folder.getChildFile ("notapng.png").replaceWithText ("plain text");
    folder.getChildFile ("huge.png").replaceWithData (pngDeclaring (30000, 30000).getData(), pngDeclaring (30000, 30000).getSize());
    folder.getChildFile ("wide.png").replaceWithData (pngDeclaring (4097, 16).getData(), pngDeclaring (4097, 16).getSize());
    writePicture (folder.getChildFile ("big.jpg"), 8, 8);
    {
        // A real picture made larger than any pack picture needs to be.
        juce::FileOutputStream out (folder.getChildFile ("big.jpg"));
        out.writeRepeatedByte (0, (size_t) maxPackImageFileBytes);
    }
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.png").getFullPathName().toRawUTF8(), 0600), 0);

    const auto before = snapshotOf (root);
    for (const auto* name : { "missing.png", "text.gif", "notapng.png", "huge.png", "wide.png", "big.jpg", "fifo.png" })
        EXPECT_FALSE (manager->setPackThumbnail (*pack ("Mine"), folder.getChildFile (name))) << name;
    EXPECT_EQ (snapshotOf (root), before);

    // The limits themselves are accepted.
    folder.getChildFile ("edge.png").replaceWithData (pngDeclaring (4096, 4096).getData(), pngDeclaring (4096, 4096).getSize());
    EXPECT_TRUE (isAcceptablePackImage (folder.getChildFile ("edge.png")));
}

TEST_F (PackManagement, LinksInsideAPackAreNeitherFollowedNorDeletedThrough)
{
    const auto outside = root.getChildFile ("outside");
    writePreset ("../outside", "Keep.tovo", "Keep");
    const auto mine = presetsFolder.getChildFile ("Mine");
    ASSERT_TRUE (outside.createSymbolicLink (mine.getChildFile ("toOutside"), false));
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
        const auto before = snapshotOf (root);
        EXPECT_FALSE (manager->renamePack (*pack ("Mine"), "Renamed"));
        EXPECT_EQ (snapshotOf (root), before);
        EXPECT_FALSE (manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red));
    }
    EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::grey);
    EXPECT_TRUE (manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red));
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
        throw std::runtime_error ("no pack " + name.toStdString());
    };

    ASSERT_TRUE (manager->setPresetColourTag (*preset ("Other", "Pad"), PresetColourTag::red));
    ASSERT_TRUE (second.setPackActive (secondPack ("Factory"), false));
    ASSERT_TRUE (manager->setPackActive (*pack ("Other"), false));
    ASSERT_TRUE (second.setPresetColourTag (secondPack ("Mine").presets.front(), PresetColourTag::yellow));
    ASSERT_TRUE (manager->renamePack (*pack ("Mine"), "Renamed"));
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
        return [this, side, hideOdd]
        {
            PresetManager m (manager->getOptions(), plugin.getter(), plugin.applier());
            m.initialise();
            const auto packs = m.getPacks();
            bool ok = true;
            for (int i = 0; i < rounds; ++i)
            {
                for (const auto& p : packs)
                {
                    if (p.name == side)
                        for (const auto& entry : p.presets)
                            if (entry.name == side.substring (0, 1).toLowerCase() + juce::String (i))
                                ok = m.setPresetColourTag (entry, PresetColourTag::red) && ok;
                    if (p.name == "Hide" + juce::String (i) && (i % 2 == 1) == hideOdd)
                        ok = m.setPackActive (p, false) && ok;
                }
            }
            return ok;
        };
    };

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
