/*
 * Drives PresetManager from outside and checks what it returns, what it tells its listeners and
 * what it leaves on disk. Most tests write preset or metadata files under the fixture's root first
 * and then call makeManager, because the manager learns about files only when it initialises or
 * reloads. The fixture's listener records each callback as a short string, and take() hands over
 * the strings so far and empties the list, so a take() whose result is ignored clears the noise of
 * the setup. The fixture's plugin plays the host side: it supplies the state to save and records
 * the states applied to it.
 */
#include "tests/preset_library/PackFixture.h"

#include "preset_library/LibraryLock.h"

using namespace librarytest;

namespace
{
class PresetManagerTest : public LibraryFixture {};

using Events = std::vector<std::string>;
}

TEST (PresetManagerOptions, DefaultsAndCopyFieldByField)
{
    const PresetManager::Options defaults;
    EXPECT_EQ (defaults.pluginName, "Plugin");
    EXPECT_EQ (defaults.vendor, "User");
    EXPECT_EQ (defaults.presetExtension, ".tovo");
    // An empty File means that the caller chose no place. The constructor then derives one from
    // the plug-in name, as the next test shows.
    EXPECT_EQ (defaults.presetsFolder, juce::File());
    EXPECT_EQ (defaults.metadataFile, juce::File());
    EXPECT_EQ (defaults.settingsFolder, juce::File());
    EXPECT_EQ (defaults.initPresetName, "INIT");
    EXPECT_TRUE (defaults.protectedPackNames.isEmpty());
    EXPECT_TRUE (defaults.factoryPackOrder.isEmpty());
    EXPECT_TRUE (defaults.pluginVersion.isEmpty());

    PresetManager::Options set;
    // Each field gets a value that differs from its default, so a copy that left a field out would
    // show the default and fail.
    set.pluginName = "A"; set.vendor = "B"; set.presetExtension = ".c"; set.presetsFolder = juce::File ("/d");
    set.metadataFile = juce::File ("/e"); set.settingsFolder = juce::File ("/f"); set.initPresetName = "G";
    set.protectedPackNames = { "H" }; set.factoryPackOrder = { "I", "J" }; set.pluginVersion = "K";

    // The list holds pointers so that the only copy made is the one under test.
    for (const auto* original : std::initializer_list<const PresetManager::Options*> { &defaults, &set })
    {
        const PresetManager::Options copy (*original);
        EXPECT_EQ (copy.pluginName, original->pluginName);
        EXPECT_EQ (copy.vendor, original->vendor);
        EXPECT_EQ (copy.presetExtension, original->presetExtension);
        EXPECT_EQ (copy.presetsFolder, original->presetsFolder);
        EXPECT_EQ (copy.metadataFile, original->metadataFile);
        EXPECT_EQ (copy.settingsFolder, original->settingsFolder);
        EXPECT_EQ (copy.initPresetName, original->initPresetName);
        EXPECT_EQ (copy.protectedPackNames, original->protectedPackNames);
        EXPECT_EQ (copy.factoryPackOrder, original->factoryPackOrder);
        EXPECT_EQ (copy.pluginVersion, original->pluginVersion);
    }
}

TEST (PresetManagerOptions, ConstructionCompletesTheOptionsWithoutTouchingTheDisk)
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // The machine running the tests may already have such a folder. The test therefore compares
    // before with after instead of demanding that it is absent.
    const bool existed = appData.getChildFile ("Plugin").exists();

    // An extension without a leading dot gets one: "tovo" becomes ".tovo", ".tovo" stays as it is
    // and an empty one becomes a lone ".". The format picks the ending of the metadata file, 0 for
    // json and 1 for xml.
    struct Case { int format; juce::String extension, expectedExtension, metadataName; };
    const Case cases[] = {
        { 0, "tovo", ".tovo", "preset_metadata.json" },
        { 1, ".tovo", ".tovo", "preset_metadata.xml" },
        { 0, "", ".", "preset_metadata.json" },
    };

    for (const auto& c : cases)
    {
        // Must be set before the constructor runs, since the metadata file name is already settled
        // when getOptions is read.
        presetsFormat = c.format;
        PresetManager::Options o;
        o.presetExtension = c.extension;
        // Stub callbacks are enough because initialise is not called: nothing is scanned, so the
        // pack list stays empty and no folder appears.
        const PresetManager manager (o, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        const auto& done = manager.getOptions();
        EXPECT_EQ (done.presetExtension, c.expectedExtension);
        EXPECT_EQ (done.presetsFolder, appData.getChildFile ("Plugin").getChildFile ("Presets"));
        EXPECT_EQ (done.settingsFolder, appData.getChildFile ("Plugin").getChildFile ("Settings"));
        EXPECT_EQ (done.metadataFile, done.settingsFolder.getChildFile (c.metadataName));
        EXPECT_TRUE (manager.getPacks().empty());
        EXPECT_EQ (manager.getCurrentPreset(), nullptr);
        EXPECT_FALSE (manager.isDirty());
        EXPECT_FALSE (manager.clusterLoadingEnabled);
    }
    // The setting is shared with the rest of the process, so it is left at 0 whichever case comes
    // last.
    presetsFormat = 0;
    EXPECT_EQ (appData.getChildFile ("Plugin").exists(), existed);
}

TEST_F (PresetManagerTest, NotificationSequences)
{
    writePreset ("Pack", "A.tovo", "A");
    writePreset ("Pack", "B.tovo", "B");

    auto& m = makeManager();
    EXPECT_EQ (listener.take(), Events { "db" }) << "initialise";

    // Only a change of the flag is announced. Four calls therefore give two events, one for the
    // first true and one for the first false.
    m.setDirty (true);
    m.setDirty (true);
    m.setDirty (false);
    m.setDirty (false);
    EXPECT_EQ (listener.take(), (Events { "dirty(true)", "dirty(false)" }));

    m.setDirty (true);
    listener.take();
    ASSERT_TRUE (m.loadPresetFromFile (preset ("Pack", "A")->file));
    // The flag is cleared before the new preset is announced, so a listener that reads isDirty in
    // currentPresetChanged already sees a clean preset.
    EXPECT_EQ (listener.take(), (Events { "dirty(false)", "current(A)" })) << "a file load while dirty";
    EXPECT_FALSE (m.isDirty());

    ASSERT_TRUE (m.loadPreset (*preset ("Pack", "B")));
    // Loading an entry announces the preset twice, loading by file once. No dirty event comes here
    // because the flag was already false.
    EXPECT_EQ (listener.take(), (Events { "current(B)", "current(B)" })) << "an entry load while clean";

    plugin.acceptStates = false;
    // Set before the refused load so that the check below can tell "left alone" from "cleared".
    // With B current the next preset would be A, so a selection that moved would show as well.
    m.setDirty (true);
    listener.take();
    const PresetFilter all;
    EXPECT_FALSE (m.loadNextPreset (all));
    EXPECT_EQ (listener.take(), Events {}) << "a load the plug-in refused";
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "B"));
    EXPECT_TRUE (m.isDirty());

    // An unknown name clears the selection, and this is announced even though nothing was found.
    m.restoreSelection ("", "", "nobody");
    EXPECT_EQ (listener.take(), Events { "current(null)" });

    // With nothing selected, a rescan has no selection to lose and sends the database event alone.
    m.reloadDatabase();
    EXPECT_EQ (listener.take(), Events { "db" });
}

TEST_F (PresetManagerTest, ListenersAreCalledOnceInOrderAndEachReadsTheMemberAgain)
{
    auto& m = makeManager();
    listener.take();

    // Answers a true flag by clearing it from inside the callback, which starts a second round of
    // calls before the first has reached the listeners further back.
    struct Flipper : PresetManager::Listener
    {
        PresetManager* manager = nullptr;
        std::vector<bool> seen;
        void presetDirtyStateChanged (bool dirty) override
        {
            // Recorded before the nested call, so seen reads in the order of arrival: true, then
            // false.
            seen.push_back (dirty);
            // The nested round arrives with false and stops here; without the test the callback
            // would not stand for "only a true flag is answered".
            if (dirty)
                manager->setDirty (false);
        }
    } first;
    first.manager = &m;

    // Takes the listener behind it off the list while the list is being walked.
    struct Leaver : PresetManager::Listener
    {
        PresetManager* manager = nullptr;
        RecordingListener* next = nullptr;
        void presetDatabaseChanged() override { manager->removeListener (next); }
    } leaver;
    leaver.manager = &m;
    leaver.next = &listener;

    // Listeners are called in the order they were added. The recorder is taken off and added again
    // so that it stands behind first.
    m.removeListener (&listener);
    m.addListener (&first);
    // Adding a listener again, adding null and removing one that was not added are all harmless.
    // If the second add counted, the recorder would still pass but first.seen would hold more than
    // two entries.
    m.addListener (&first);
    m.addListener (nullptr);
    m.addListener (&listener);
    m.removeListener (&leaver);

    m.setDirty (true);
    // first clears the flag inside the call; the recorder after it sees false twice (its own
    // turn in the nested notification, then the outer one reading the member again).
    EXPECT_EQ (first.seen, (std::vector<bool> { true, false }));
    EXPECT_EQ (listener.take(), (Events { "dirty(false)", "dirty(false)" }));

    m.removeListener (&first);
    m.removeListener (&listener);
    // The leaver has to stand in front of the recorder, or the recorder would have had its call
    // before being removed.
    m.addListener (&leaver);
    m.addListener (&listener);
    m.reloadDatabase();
    EXPECT_EQ (listener.take(), Events {}) << "a listener removed during a notification is not called";
    // The listeners are locals while the manager belongs to the fixture and lives on, so they must
    // be off its list before they go out of scope.
    m.removeListener (&leaver);
}

TEST_F (PresetManagerTest, LoadingAppliesTheStateOrTheWholePlainStateFile)
{
    writePreset ("Pack", "A.tovo", "A");
    // Holds only the state, with none of the keys around it that a saved preset has. Such a file
    // is applied whole.
    const auto plain = writePresetFile (root.getChildFile ("plain.tovo"), R"({"gain": 0.75})");
    // Cut off in the middle of the object, so it does not parse as JSON.
    const auto broken = writePresetFile (root.getChildFile ("broken.tovo"), R"({"gain": )");
    auto& m = makeManager();
    listener.take();

    ASSERT_TRUE (m.loadPresetFromFile (preset ("Pack", "A")->file));
    // A preset file hands over just its "state" member, not the name and ids around it.
    EXPECT_EQ (juce::JSON::toString (plugin.lastApplied, true), R"({"gain": 0.5})");
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "A"));

    ASSERT_TRUE (m.loadPresetFromFile (plain));
    EXPECT_EQ (juce::JSON::toString (plugin.lastApplied, true), R"({"gain": 0.75})");
    EXPECT_EQ (m.getCurrentPreset(), nullptr) << "a file outside the database";
    EXPECT_EQ (listener.take(), (Events { "current(A)", "current(null)" }));

    // Counted after two good loads. An unchanged count then shows that broken JSON, a missing file
    // and a folder are turned down before the plug-in is asked to apply anything.
    const int calls = plugin.applyStateCalls;
    EXPECT_FALSE (m.loadPresetFromFile (broken));
    EXPECT_FALSE (m.loadPresetFromFile (root.getChildFile ("missing.tovo")));
    EXPECT_FALSE (m.loadPresetFromFile (root));
    EXPECT_EQ (plugin.applyStateCalls, calls);
    EXPECT_EQ (listener.take(), Events {});
}

TEST_F (PresetManagerTest, TheCurrentPresetAlwaysPointsIntoTheDatabase)
{
    writePreset ("Pack", "A.tovo", "A");
    writePreset ("Pack", "B.tovo", "B");
    auto& m = makeManager();

    // A copy held by the caller, gone before the next call.
    auto copy = std::make_unique<PresetInfo> (*preset ("Pack", "B"));
    ASSERT_TRUE (m.loadPreset (*copy));
    copy.reset();
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "B"));

    // A rescan (a tag set, a pack created) keeps the selection on the same file, so "next"
    // goes on from there.
    m.reloadDatabase();
    ASSERT_NE (m.getCurrentPreset(), nullptr);
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "B"));
    listener.take();
    ASSERT_TRUE (m.loadNextPreset ({}));
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "A")) << "wrapped round from B";

    // A listener that rescans inside the load leaves no dangling pointer behind.
    struct Rescanner : PresetManager::Listener
    {
        PresetManager* manager = nullptr;
        bool armed = true;
        void currentPresetChanged (const PresetInfo*) override
        {
            // exchange lowers the flag before the rescan starts, so the second announcement of the
            // same load does not rescan again.
            if (std::exchange (armed, false))
                manager->reloadDatabase();
        }
    } rescanner;
    rescanner.manager = &m;
    m.addListener (&rescanner);
    // The argument refers to an entry of the list that the listener rescans during the load, so
    // the manager cannot rely on that reference, or on a pointer taken earlier, once the callbacks
    // have run.
    ASSERT_TRUE (m.loadPreset (*preset ("Pack", "B")));
    EXPECT_EQ (m.getCurrentPreset(), preset ("Pack", "B"));
    m.removeListener (&rescanner);

    presetsFolder.getChildFile ("Pack/B.tovo").deleteFile();
    // The file is gone, so the selection falls back to null instead of keeping an entry for it.
    m.reloadDatabase();
    EXPECT_EQ (m.getCurrentPreset(), nullptr);
}

TEST_F (PresetManagerTest, APresetObjectHoldsItsKeysInOrder)
{
    auto o = options();
    o.pluginVersion = "1.2.3";
    auto& m = makeManager (o);

    // The blanks, the slash and the accent would matter in a file name, but the object keeps the
    // name exactly as given. The bytes are marked as UTF-8 because JUCE does not take a plain char
    // literal for UTF-8.
    const auto object = m.createPresetObject (juce::CharPointer_UTF8 (" Caf\xc3\xa9 / One "));
    EXPECT_EQ (plugin.getStateCalls, 1);
    const auto& properties = object.getDynamicObject()->getProperties();
    juce::StringArray keys;
    // JUCE keeps properties in the order they were set, so this list is also the order in which
    // the keys are written to a file.
    for (const auto& p : properties)
        keys.add (p.name.toString());
    EXPECT_EQ (keys, juce::StringArray ({ "name", "plugin", "plugin_version", "vendor", "preset_id", "format_version", "state" }));
    EXPECT_EQ (object["name"].toString(), juce::String (juce::CharPointer_UTF8 (" Caf\xc3\xa9 / One ")));
    EXPECT_EQ (object["plugin"].toString(), "TestPlug");
    EXPECT_EQ (object["plugin_version"].toString(), "1.2.3");
    EXPECT_EQ (object["vendor"].toString(), "Test Vendor");
    // The type is checked apart from the value because the cast below would also turn the text "1"
    // into 1.
    EXPECT_TRUE (object["format_version"].isInt());
    EXPECT_EQ ((int) object["format_version"], 1);
    EXPECT_EQ (juce::JSON::toString (object["state"], true), juce::JSON::toString (plugin.state, true));

    const auto id = object["preset_id"].toString();
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
    // A new id is made for each object, even when the state has not changed between the calls.
    EXPECT_NE (m.createPresetObject ("x")["preset_id"].toString(), id);

    // Ends the life of the object m refers to, so m must not be used from here on.
    manager.reset();
    auto plain = options();
    auto& without = makeManager (plain);
    // An empty version leaves the key out altogether instead of writing an empty string.
    EXPECT_FALSE (without.createPresetObject ("x").hasProperty ("plugin_version"));
}

TEST_F (PresetManagerTest, DestructionWritesAndSendsNothing)
{
    auto& m = makeManager();
    listener.take();
    // Taken after makeManager, because initialising creates folders of its own.
    const auto before = settingsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*");
    manager.reset();
    EXPECT_EQ (listener.take(), Events {});
    EXPECT_EQ (settingsFolder.findChildFiles (juce::File::findFilesAndDirectories, true, "*"), before);
    juce::ignoreUnused (m);
}

TEST_F (PresetManagerTest, InitialiseCreatesTheFoldersButNotTheMetadataFile)
{
    makeManager();
    for (const auto& folder : { presetsFolder, settingsFolder, settingsFolder.getChildFile ("thumbnails"), settingsFolder.getChildFile ("tmp_op") })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    EXPECT_FALSE (settingsFolder.getChildFile ("generic").exists());
    // The metadata file first appears with an edit; looking at an empty library does not create
    // it.
    EXPECT_FALSE (settingsFolder.getChildFile ("preset_metadata.xml").exists());
    EXPECT_TRUE (manager->getPacks().empty());
}

//==============================================================================
TEST_F (PresetManagerTest, MetadataEditsOfTwoInstancesAreBothKept)
{
    auto& first = makeManager();
    // Same options, hence the same folders and the same metadata file. It is initialised before
    // the first edit, so its tree in memory does not know about "aaa".
    PresetManager second (options(), plugin.getter(), plugin.applier());
    second.initialise();

    const auto tag = [] (const juce::String& key, const juce::String& colour)
    {
        // The captures are copies because the returned function runs after the arguments of tag
        // are gone.
        return [key, colour] (juce::var& metadata)
        {
            // The var below takes a counted reference to the object, so nothing has to delete it.
            auto* entry = new juce::DynamicObject();
            entry->setProperty ("colourTag", colour);
            // There is no metadata file yet, so this relies on the manager handing out a tree that
            // already has a "presets" object.
            metadata["presets"].getDynamicObject()->setProperty (key, juce::var (entry));
            return true;
        };
    };

    ASSERT_TRUE (first.editMetadata (tag ("aaa", "red")));
    // The second instance read the file before the first wrote it.
    ASSERT_TRUE (second.editMetadata (tag ("bbb", "yellow")));

    const auto written = readMetadata();
    EXPECT_EQ (written["presets"]["aaa"]["colourTag"].toString(), "red");
    EXPECT_EQ (written["presets"]["bbb"]["colourTag"].toString(), "yellow");
    // An edit starts from the file as it is now, not from the tree in memory, which is how "aaa"
    // also reaches the second instance.
    EXPECT_TRUE (second.getMetadata()["presets"].hasProperty ("aaa"));
}

TEST_F (PresetManagerTest, AnUnreadableMetadataFileIsKeptAsideBeforeTheFirstWrite)
{
    // The closing braces are missing. The bytes can be read but they make no tree.
    writeMetadata (R"({"packs": {"123": {"isActive": false)");
    auto& m = makeManager();
    const auto damaged = bytesOf (settingsFolder.getChildFile ("preset_metadata.xml"));

    ASSERT_TRUE (m.editMetadata ([] (juce::var& metadata)
    {
        metadata.getDynamicObject()->setProperty ("nextGenericThumbnailIndex", 2);
        return true;
    }));

    // The part after the dash varies, so the search uses a wildcard and then insists on exactly
    // one match.
    const auto aside = settingsFolder.findChildFiles (juce::File::findFiles, false, "preset_metadata.xml.unreadable-*");
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (bytesOf (aside[0]), damaged);
    // The edit itself goes into a new file under the usual name.
    EXPECT_EQ ((int) readMetadata()["nextGenericThumbnailIndex"], 2);
}

// Differs from the damaged file above, which is set aside whole. Here the bytes cannot be had at
// all, so the manager cannot tell what an edit would overwrite, and it refuses.
TEST_F (PresetManagerTest, AMetadataFileThatCannotBeReadRefusesEveryEditAndStaysWhereItIs)
{
    const auto file = settingsFolder.getChildFile ("preset_metadata.xml");
    struct Case
    {
        const char* what;
        std::function<void()> make;
        bool needsNonRoot;
    };
    // Each obstacle defeats a simple read in its own way. Opening a FIFO that nobody writes to
    // blocks, reading /dev/zero has no end, and a link to itself cannot be followed, so a test for
    // existence may take it for a missing file.
    const Case cases[] {
        { "a folder in its place", [&] { ASSERT_TRUE (file.createDirectory().wasOk()); }, false },
        { "a FIFO in its place", [&] { ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0); }, false },
        { "a link to a device", [&] { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true)); }, false },
        { "a link to itself", [&] { ASSERT_EQ (::symlink (file.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()), 0); }, false },
        { "a file without read permission", [&]
          {
              // The file marks Factory as not a user pack, which the manager cannot learn here.
              // Treating the file as missing would lose that mark with the next write.
              ASSERT_TRUE (file.replaceWithText (R"({"packs": {"Factory/": {"isUserPack": false}}, "presets": {}})"));
              ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
          }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.needsNonRoot && ::geteuid() == 0)
            continue; // root reads whatever the permissions say
        // The manager goes before its folders do, and each case then starts from an empty root.
        manager.reset();
        root.deleteRecursively();
        writePreset ("Factory", "Keys.tovo", "Keys");
        settingsFolder.createDirectory();
        c.make();
        auto& m = makeManager();
        // Passed to both snapshots because an edit may create or touch the lock file, which is no
        // change to the library.
        const auto lock = settingsFolder.getChildFile (".preset_metadata.xml.lock");
        // Taken after makeManager so that the folders created by initialising count as already
        // there.
        const auto before = snapshotOf (root, lock);

        // The pack reads as a user pack: nothing tells the library it is not.
        ASSERT_NE (preset ("Factory", "Keys"), nullptr);
        EXPECT_FALSE (m.setPresetColourTag (*preset ("Factory", "Keys"), PresetColourTag::red));
        EXPECT_FALSE (m.setPackActive (*pack ("Factory"), false));
        EXPECT_FALSE (m.deletePack (*pack ("Factory")));
        EXPECT_FALSE (m.renamePack (*pack ("Factory"), "Mine"));
        EXPECT_FALSE (m.createPack ("New"));

        EXPECT_EQ (snapshotOf (root, lock), before) << "nothing set aside, written, moved or deleted";
        ::chmod (file.getFullPathName().toRawUTF8(), 0600);
    }
}

TEST_F (PresetManagerTest, AFailedOrRefusedMetadataEditWritesNothingAndSaysSo)
{
    writeMetadata (R"({"packs": {}, "presets": {}, "keep": 1})");
    auto& m = makeManager();
    const auto file = settingsFolder.getChildFile ("preset_metadata.xml");
    const auto before = bytesOf (file);

    // Returning false calls the edit off. The change was already made in the tree, so the manager
    // has to undo it in memory as well as skip the write.
    EXPECT_FALSE (m.editMetadata ([] (juce::var& metadata) { metadata.getDynamicObject()->setProperty ("keep", 2); return false; }));
    EXPECT_EQ (bytesOf (file), before);
    EXPECT_EQ ((int) m.getMetadata()["keep"], 1) << "the tree is the file's again";

    {
        // Another instance holds the library for longer than an edit waits.
        const LibraryLock other (settingsFolder.getChildFile (".preset_metadata.xml.lock"), 0);
        // The path must be the one the manager locks, or the edit would not notice. The lock is
        // given up at the closing brace, which is what lets the last edit of this test through.
        ASSERT_TRUE (other.isLocked());
        EXPECT_FALSE (m.editMetadata ([] (juce::var&) { return true; }));
    }
    EXPECT_EQ (bytesOf (file), before);

    EXPECT_TRUE (m.editMetadata ([] (juce::var& metadata) { metadata.getDynamicObject()->setProperty ("keep", 3); return true; }));
    EXPECT_EQ ((int) readMetadata()["keep"], 3);
}
