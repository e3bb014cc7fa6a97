/*
 * Checks saving: which targets are accepted, which file a name leads to, and what happens to the
 * old file when a save is refused or fails. A save first checks the target, then asks the plug-in
 * for its state, writes the file, rescans and selects the new entry, and the tests follow it
 * through the count of state requests, the recorded events and folder listings. SetUp provides a
 * writable pack, Mine, beside packs that are read-only for different reasons.
 */
#include "tests/preset_library/LibraryFixture.h"


using namespace librarytest;

namespace
{
using Events = std::vector<std::string>;

class PresetSaving : public LibraryFixture
{
protected:
    void SetUp() override
    {
        writeInitPreset();
        // An empty folder is enough to be listed as a pack, so a save can go into one that has no
        // presets yet.
        presetsFolder.getChildFile ("Mine").createDirectory();
        writePreset ("Factory", "Lead.tovo", "Lead");
        writePreset ("Locked", "Pad.tovo", "Pad");
        // Factory is read-only because of its metadata and Locked because of the options below, so
        // the two reasons can be tested apart.
        writeMetadata (R"({"packs": {"Factory/": {"isUserPack": false}}})");
        auto o = options();
        o.protectedPackNames = { "Locked" };
        makeManager (o);
        listener.take();
    }
};

// Lists direct children only. The set makes the comparison independent of the order in which the
// file system returns them.
std::set<juce::String> listing (const juce::File& folder)
{
    std::set<juce::String> paths;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        paths.insert (f.getFullPathName());
    return paths;
}
}

TEST_F (PresetSaving, ASaveWritesTheFileSelectsItAndClearsTheFlag)
{
    auto& m = *manager;
    m.setDirty (true);
    listener.take();

    ASSERT_TRUE (m.savePreset ("Bright", *pack ("Mine"), false));
    // The rescan comes first, since the new file needs an entry in the database before it can be
    // selected.
    EXPECT_EQ (listener.take(), (Events { "db", "dirty(false)", "current(Bright)" }));
    EXPECT_EQ (plugin.getStateCalls, 1);

    const auto file = presetsFolder.getChildFile ("Mine/Bright.tovo");
    const auto written = juce::JSON::parse (file);
    EXPECT_EQ (written["name"].toString(), "Bright");
    EXPECT_EQ (juce::JSON::toString (written["state"]), juce::JSON::toString (plugin.state));
    ASSERT_NE (m.getCurrentPreset(), nullptr);
    EXPECT_EQ (m.getCurrentPreset()->file, file);
    // The name is trimmed before the comparison, so blanks around it do not hide an existing
    // preset.
    EXPECT_TRUE (m.presetExistsInPack (" Bright ", *pack ("Mine")));
    EXPECT_FALSE (m.presetExistsInPack ("Dark", *pack ("Mine")));
}

TEST_F (PresetSaving, OverwritingOnlyWhenAskedWithANewIdAndTheSameColourTag)
{
    auto& m = *manager;
    ASSERT_TRUE (m.savePreset ("Bright", *pack ("Mine"), false));
    const auto file = presetsFolder.getChildFile ("Mine/Bright.tovo");
    const auto firstId = juce::JSON::parse (file)["preset_id"].toString();
    ASSERT_TRUE (m.editMetadata ([&] (juce::var& metadata)
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("colourTag", "orange");
        // The tag is stored under the preset's key, not inside the preset file, so writing the
        // file again does not remove it.
        metadata["presets"].getDynamicObject()->setProperty (m.presetKey (file), juce::var (entry));
        return true;
    }));
    // The edit changed only the metadata. The entry in the list picks up the tag with this rescan.
    m.reloadDatabase();
    const auto before = bytesOf (file);
    listener.take();

    // The new state makes an unwanted write visible in the bytes, and shows later that the
    // overwrite stored the current state.
    plugin.state = juce::JSON::parse (R"({"gain": 0.9})");
    EXPECT_FALSE (m.savePreset ("Bright", *pack ("Mine"), false));
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ (listener.take(), Events {});

    ASSERT_TRUE (m.savePreset ("Bright", *pack ("Mine"), true));
    const auto written = juce::JSON::parse (file);
    EXPECT_NE (written["preset_id"].toString(), firstId);
    EXPECT_EQ ((double) written["state"]["gain"], 0.9);
    EXPECT_EQ (m.getCurrentPreset()->colourTag, PresetColourTag::orange);
}

TEST_F (PresetSaving, ABlankNameWritesUntitledAndKeepsTheNameAsTyped)
{
    // Three blanks leave nothing for a file name, so the file gets a substitute, while the name
    // inside stays three blanks.
    ASSERT_TRUE (manager->savePreset ("   ", *pack ("Mine"), false));
    const auto file = presetsFolder.getChildFile ("Mine/Untitled.tovo");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (juce::JSON::parse (file)["name"].toString(), "   ");
}

TEST_F (PresetSaving, ReadOnlyTargetsAreRefusedWithoutAskingForTheState)
{
    auto& m = *manager;
    const auto& init = m.getPacks().front();
    ASSERT_EQ (init.name, "INIT");
    // Built by hand, and its folder does not exist. Only the name, compared without regard to
    // case, can be the ground for the refusal.
    PackInfo initNamedUserPack;
    initNamedUserPack.name = "Init";
    initNamedUserPack.folder = presetsFolder.getChildFile ("Init");

    struct Case { const char* what; std::function<bool()> save; };
    // Overwriting is allowed in each case, so a refusal cannot come from a file that already
    // exists.
    const Case cases[] = {
        { "factory pack", [&] { return m.savePreset ("New", *pack ("Factory"), true); } },
        { "protected name", [&] { return m.savePreset ("New", *pack ("Locked"), true); } },
        { "INIT pseudo-pack", [&] { return m.savePreset ("New", init, true); } },
        { "a pack named like INIT", [&] { return m.savePreset ("New", initNamedUserPack, true); } },
        { "below a factory pack", [&] { return m.savePresetAs ("New", presetsFolder.getChildFile ("Factory/Sub/New.tovo"), true); } },
        { "the INIT folder", [&] { return m.savePresetAs ("New", settingsFolder.getChildFile ("New.tovo"), true); } },
        { "the INIT name", [&] { return m.savePreset ("init", *pack ("Mine"), true); } },
        { "the INIT name as a file", [&] { return m.savePresetAs ("INIT", presetsFolder.getChildFile ("Mine/Other.tovo"), true); } },
    };

    for (const auto& c : cases)
    {
        const auto before = listing (presetsFolder.getChildFile ("Mine"));
        EXPECT_FALSE (c.save()) << c.what;
        // The count stays at 0 through all the cases, which shows that the target is checked
        // before the plug-in is asked.
        EXPECT_EQ (plugin.getStateCalls, 0) << c.what;
        EXPECT_EQ (listing (presetsFolder.getChildFile ("Mine")), before) << c.what;
    }
    // A refused save must not leave behind the folder it would have needed.
    EXPECT_FALSE (presetsFolder.getChildFile ("Factory/Sub").exists());
    EXPECT_EQ (listener.take(), Events {});
}

TEST_F (PresetSaving, NamesTheFileSystemWouldResolveElsewhereStayInsideThePack)
{
    // The places a name could escape to: the data folder's parent, the working folder and a
    // sandbox home.
    const auto home = root.getChildFile ("home");
    home.createDirectory();
    // JUCE expands a leading "~" to a home folder, which it takes from HOME for the plain "~".
    // HOME and the working folder belong to the whole process, so both are remembered here and put
    // back at the end.
    const auto savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    const auto workingFolder = root.getChildFile ("work");
    workingFolder.createDirectory();
    const auto savedWorkingFolder = juce::File::getCurrentWorkingDirectory();
    workingFolder.setAsCurrentWorkingDirectory();

    const juce::File watched[] { root, home, workingFolder, presetsFolder };
    std::vector<std::set<juce::String>> before;
    // Taken once home and work exist, or those two would show up as changes in root.
    for (const auto& folder : watched)
        before.push_back (listing (folder));

    // The accented letter takes two bytes in UTF-8, so 300 of them make 600 bytes, more than the
    // 255 that common file systems allow in one name. The tabs and the line break test control
    // characters, and the dots stand for folders.
    const juce::String names[] = { "~", "~root", "~x", "..", ".", "a\tb\nc", "\t", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 300) };
    for (const auto& name : names)
    {
        // Overwriting is allowed because different names may come down to the same file name once
        // they are cleaned up.
        ASSERT_TRUE (manager->savePreset (name, *pack ("Mine"), true)) << name;
        const auto* current = manager->getCurrentPreset();
        ASSERT_NE (current, nullptr) << name;
        EXPECT_EQ (current->file.getParentDirectory(), presetsFolder.getChildFile ("Mine")) << name;
        EXPECT_EQ (current->name, name) << "the name inside the file stays as typed";
    }

    // The listings do not go into subfolders, so the files saved in Mine do not count as changes
    // to presetsFolder.
    for (size_t i = 0; i < std::size (watched); ++i)
        EXPECT_EQ (listing (watched[i]), before[i]) << watched[i].getFullPathName();

    savedWorkingFolder.setAsCurrentWorkingDirectory();
    setenv ("HOME", savedHome.toRawUTF8(), 1);
}

TEST_F (PresetSaving, ASecondInstanceSeesAPresetSavedByTheFirstAfterARescan)
{
    PresetManager other (options(), plugin.getter(), plugin.applier());
    other.initialise();

    ASSERT_TRUE (manager->savePreset ("Shared", *pack ("Mine"), false));
    // The other instance keeps the list from its last scan and is not told about the new file.
    EXPECT_EQ (other.findPresetByFile (presetsFolder.getChildFile ("Mine/Shared.tovo")), nullptr);
    other.reloadDatabase();
    EXPECT_NE (other.findPresetByFile (presetsFolder.getChildFile ("Mine/Shared.tovo")), nullptr);
}

TEST_F (PresetSaving, DestroyingTheLibraryAfterASaveLeavesTheFilesAsWritten)
{
    ASSERT_TRUE (manager->savePreset ("Kept", *pack ("Mine"), false));
    const auto file = presetsFolder.getChildFile ("Mine/Kept.tovo");
    const auto bytes = bytesOf (file);
    manager.reset();
    EXPECT_EQ (bytesOf (file), bytes);
}

TEST_F (PresetSaving, ASaveCutShortFailsKeepsThePreviousFileAndLeavesNothingListed)
{
    ASSERT_TRUE (manager->savePreset ("Big", *pack ("Mine"), false));
    const auto file = presetsFolder.getChildFile ("Mine/Big.tovo");
    const auto before = bytesOf (file);
    // Twenty thousand characters make the new file far too large for the limit below, so the write
    // has to break off.
    plugin.state = juce::JSON::parse ("{\"text\": \"" + juce::String::repeatedString ("x", 20000) + "\"}");

    const auto saved = resultUnderFileSizeLimit (100, [this] { return manager->savePreset ("Big", *pack ("Mine"), true); });
    // No value at all would mean that the helper brought back no answer, which is different from a
    // save that answered false.
    ASSERT_TRUE (saved.has_value());
    EXPECT_FALSE (*saved) << "the cut save reported success";
    EXPECT_EQ (bytesOf (file), before);

    // Reads the folder afresh, so the check below sees what the failed save left on disk and not
    // an old list.
    manager->reloadDatabase();
    EXPECT_EQ (presetNames (*pack ("Mine")), std::vector<std::string> { "Big" });
    // Counts files of every kind, since a leftover temporary file with another extension would not
    // appear among the preset names.
    EXPECT_EQ (presetsFolder.getChildFile ("Mine").getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}
