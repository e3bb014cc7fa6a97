/*
 * Runs the factory installer against the library folders and checks what is on disk afterwards:
 * preset files, pack entries in the metadata file and leftovers. Each test starts with both
 * folders removed, brings about a state such as a fresh library, user edits, a damaged file or a
 * full disk, then calls install() and compares. PresetManager objects play the part of the
 * plugin's library, either to edit the metadata between two installs or to stay alive across one.
 * The metadata is parsed from disk again for each check, so no manager's memory can hide what was
 * written.
 */
#include <gtest/gtest.h>

#include "tests/preset_library/LibraryFixture.h"
#include "tests/resources/FactorySoundRig.h"

#include "core/FactoryInstaller.h"
#include "core/PluginProcessor.h"
#include "preset_library/FormattedVarFile.h"

#include <map>

using plain_preset_manager::presets::PresetManager;

namespace
{
// In the order the library is expected to list them after INIT; the first test compares the joined
// names.
const juce::StringArray factoryPacks { "Glitch", "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" };

// Every file under the library's two folders with its bytes and modification time.
std::map<juce::String, std::pair<juce::String, juce::int64>> snapshot (const PresetManager::Options& options)
{
    std::map<juce::String, std::pair<juce::String, juce::int64>> files;
    for (const auto& root : { options.presetsFolder, options.settingsFolder })
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            // The time is kept beside the bytes so that rewriting a file with identical content
            // can still show as a change.
            files[file.getFullPathName()] = { bytes.toBase64Encoding(), file.getLastModificationTime().toMilliseconds() };
        }
    return files;
}

// The user's library folders under this run's data folder, emptied before and after.
class FactoryInstall : public ::testing::Test
{
protected:
    // Clearing beforehand too removes what a run that died before TearDown left behind.
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }

    void clear()
    {
        options.presetsFolder.deleteRecursively();
        options.settingsFolder.deleteRecursively();
    }

    FactoryInstaller::Result install() { return FactoryInstaller::install (factorysound::contentFolder(), options); }

    // Reads the file on each call, so a value kept from before an install can be compared with one
    // read after it.
    juce::var metadata() const { return plain_preset_manager::presets::parseFormattedVarFile (options.metadataFile, plain_preset_manager::presets::metadataFileLimits); }

    juce::var packEntry (const juce::String& pack) const
    {
        // Pack keys end in a slash: "Glitch" is stored as "Glitch/". A missing entry gives a void
        // var, whose properties convert to false, so a false flag alone does not prove that the
        // entry exists.
        return metadata()["packs"][juce::Identifier (pack + "/")];
    }

    // clear() deletes whatever folders these options name, so the run's data folder must be in
    // place before a fixture is built.
    PresetManager::Options options = GranularEffectAudioProcessor::presetLibraryOptions();
};
}

TEST_F (FactoryInstall, IntoAnEmptyFolderGivesInitThenTheSixReadOnlyPacksAndTheStartPreset)
{
    const auto result = install();
    ASSERT_TRUE (result.ok) << result.message;
    EXPECT_TRUE (result.metadataWritten);

    int getStateCalls = 0;
    // The first callback counts how often the library asks for the current state, which shows
    // below whether a refused save got that far.
    PresetManager library (options, [&] { ++getStateCalls; return juce::var(); }, [] (const juce::var&) { return true; });
    library.initialise();

    juce::StringArray names;
    for (const auto& pack : library.getPacks())
        names.add (pack.name);
    EXPECT_EQ (names.joinIntoString (","), "INIT," + factoryPacks.joinIntoString (","));

    for (const auto& pack : library.getPacks())
    {
        EXPECT_TRUE (library.isProtectedPack (pack)) << pack.name;
        // INIT is held to be protected like the others but needs no thumbnail.
        if (pack.name != "INIT")
        {
            EXPECT_TRUE (pack.thumbnail.existsAsFile()) << pack.name;
        }
    }

    // INIT is at index 0, so index 1 is the first factory pack.
    const auto& glitch = library.getPacks()[1];
    EXPECT_FALSE (library.savePreset ("Mine", glitch, false));
    // The save into a protected pack must be refused before the state is even requested.
    EXPECT_EQ (getStateCalls, 0);

    // Built after the install, so the start preset's file is already there to load.
    GranularEffectAudioProcessor processor;
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
    const auto startPreset = juce::JSON::parse (glitch.folder.getChildFile ("Basic Glitch.tovo").loadFileAsString());
    // Compared as text because two juce::var objects are equal only when they share the same
    // DynamicObject. Both sides are printed with 15 decimal places.
    EXPECT_EQ (juce::JSON::toString (processor.createPresetState(), true, 15), juce::JSON::toString (startPreset["state"], true, 15));
}

TEST_F (FactoryInstall, ASecondInstallChangesNoFile)
{
    ASSERT_TRUE (install().ok);
    // Taken after the first install, so the second must leave bytes, times and the set of files as
    // they are.
    const auto before = snapshot (options);

    const auto again = install();
    ASSERT_TRUE (again.ok) << again.message;
    EXPECT_EQ (again.filesCopied, 0);
    EXPECT_FALSE (again.metadataWritten);
    EXPECT_TRUE (snapshot (options) == before);
}

TEST_F (FactoryInstall, KeepsTheUsersEditsFlagsAndTagsOnAReinstall)
{
    ASSERT_TRUE (install().ok);

    const auto basic = options.presetsFolder.getChildFile ("Glitch").getChildFile ("Basic Glitch.tovo");
    // replaceWithText writes CR LF line ends by default, so text that already has them reads back
    // equal to this string.
    const juce::String edited ("{\"name\": \"Basic Glitch\", \"plugin\": \"Vortelle\", \"state\": {\"edited\": true}}\r\n");
    ASSERT_TRUE (basic.replaceWithText (edited));

    const auto mine = options.presetsFolder.getChildFile ("Mine");
    const auto minePreset = mine.getChildFile ("Loop.tovo");
    ASSERT_TRUE (mine.createDirectory().wasOk() && minePreset.replaceWithText ("{}"));

    {
        // The block ends the manager's life before the metadata is read and the second install
        // runs.
        PresetManager library (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        ASSERT_TRUE (library.editMetadata ([&] (juce::var& tree)
        {
            auto* packs = tree["packs"].getDynamicObject();
            packs->setProperty ("Mine/", juce::JSON::parse (R"({"isUserPack": true, "isActive": false, "note": "kept"})"));
            // A user's choice on a factory pack: the reinstall must not switch it on again, while
            // isUserPack stays false.
            packs->getProperty ("Glitch/").getDynamicObject()->setProperty ("isActive", false);
            tree["presets"].getDynamicObject()->setProperty ("Mine/Loop.tovo", juce::JSON::parse (R"({"colourTag": "red"})"));
            return true;
        }));
    }
    // Read after the edits, so the comparison below covers both the user's entries and the factory
    // ones.
    const auto before = metadata();

    const auto again = install();
    ASSERT_TRUE (again.ok) << again.message;
    EXPECT_EQ (basic.loadFileAsString(), edited);
    EXPECT_EQ (juce::JSON::toString (metadata(), true), juce::JSON::toString (before, true));
    EXPECT_FALSE ((bool) packEntry ("Glitch")["isActive"]);
    EXPECT_FALSE ((bool) packEntry ("Glitch")["isUserPack"]);
    EXPECT_EQ (packEntry ("Mine")["note"].toString(), "kept");
}

TEST_F (FactoryInstall, RestoresAFactoryFileTheUserDeletedAndMarksAPackTurnedIntoAUserPack)
{
    ASSERT_TRUE (install().ok);
    const auto harmonic = options.presetsFolder.getChildFile ("Harmonic");
    const auto deleted = harmonic.getChildFile ("Octave Bloom.tovo");
    ASSERT_TRUE (deleted.deleteFile());
    {
        PresetManager library (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        ASSERT_TRUE (library.editMetadata ([&] (juce::var& tree)
        {
            // Only the entry goes; the folder and its other files stay. The reinstall has to write
            // the factory marking again for a folder that already exists.
            tree["packs"].getDynamicObject()->removeProperty ("Harmonic/");
            return true;
        }));
    }

    const auto again = install();
    ASSERT_TRUE (again.ok);
    // Exactly the deleted preset: files still present are not copied again.
    EXPECT_EQ (again.filesCopied, 1);
    EXPECT_TRUE (deleted.existsAsFile());
    EXPECT_FALSE ((bool) packEntry ("Harmonic")["isUserPack"]);
    // True only if the entry is back, since a missing one would convert to false.
    EXPECT_TRUE ((bool) packEntry ("Harmonic")["isActive"]);
}

TEST_F (FactoryInstall, AnInstanceRunningWithAnOlderDatabaseKeepsTheFactoryMarking)
{
    // The user had a folder of that name before the factory content arrived.
    ASSERT_TRUE (options.presetsFolder.getChildFile ("Glitch").createDirectory().wasOk());
    PresetManager running (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
    running.initialise();
    // Looks the pack up by name on each call and returns a copy, so later checks see the manager's
    // current flags and not those from before the install. An unknown name gives a default
    // PackInfo.
    const auto glitch = [&running]
    {
        for (const auto& pack : running.getPacks())
            if (pack.name == "Glitch")
                return pack;
        return plain_preset_manager::presets::PackInfo {};
    };
    // Confirms the starting point: without factory entries, the folder is listed as the user's
    // own.
    ASSERT_TRUE (glitch().isUserPack);

    ASSERT_TRUE (install().ok);
    EXPECT_TRUE (running.setPackActive (glitch(), false)); // from the database read before the install

    // Compared with a bool var instead of cast, because a missing entry is void and does not equal
    // false.
    EXPECT_TRUE (packEntry ("Glitch")["isUserPack"] == juce::var (false));
    EXPECT_TRUE (packEntry ("Glitch")["isActive"] == juce::var (false));
    // The running manager must have taken over the marking as well, or it would let the user
    // delete a factory pack.
    EXPECT_TRUE (running.isProtectedPack (glitch()));
    EXPECT_FALSE (running.deletePack (glitch()));
}

TEST_F (FactoryInstall, AnUnreadableMetadataFileIsKeptAsideAndTheFactoryEntriesWritten)
{
    // SetUp removed the folder, and the damaged file needs a place to be written.
    ASSERT_TRUE (options.settingsFolder.createDirectory().wasOk());
    // Cut off in the middle of a value, so it cannot be parsed as JSON.
    const juce::String damaged ("{\"packs\": {\"1234\": {\"isActive\": fal");
    ASSERT_TRUE (options.metadataFile.replaceWithText (damaged));

    const auto result = install();
    ASSERT_TRUE (result.ok) << result.message;

    const auto aside = options.settingsFolder.findChildFiles (juce::File::findFiles, false, "preset_metadata.xml.unreadable-*");
    // Stops the test unless there is exactly one match, which also makes aside[0] valid.
    ASSERT_EQ (aside.size(), 1);
    EXPECT_EQ (aside[0].loadFileAsString(), damaged);
    for (const auto& pack : factoryPacks)
    {
        EXPECT_FALSE ((bool) packEntry (pack)["isUserPack"]) << pack;
        EXPECT_TRUE ((bool) packEntry (pack)["isActive"]) << pack;
    }
}

TEST_F (FactoryInstall, CopiesWholeFilesOrNothingAndNeverReplaces)
{
    // Placed under the settings folder so that TearDown removes it.
    const auto folder = options.settingsFolder.getChildFile ("copies");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto source = folder.getChildFile ("source.bin");
    ASSERT_TRUE (source.replaceWithText ("factory bytes"));
    const auto existing = folder.getChildFile ("existing.tovo");
    ASSERT_TRUE (existing.replaceWithText ("the user's bytes"));

    struct Case { const char* what; juce::File from, to; bool ok, copied; juce::String result; };
    const Case cases[] {
        { "a missing file is copied", source, folder.getChildFile ("new.tovo"), true, true, "factory bytes" },
        { "an existing file is kept", source, existing, true, false, "the user's bytes" },
        { "a source that cannot be read leaves nothing", folder.getChildFile ("absent.bin"), folder.getChildFile ("never.tovo"), false, false, {} },
    };

    for (const auto& c : cases)
    {
        // Starts as true, so the two cases that expect false pass only if the call sets it.
        bool copied = true;
        EXPECT_EQ (FactoryInstaller::copyIfMissing (c.from, c.to, copied), c.ok) << c.what;
        EXPECT_EQ (copied, c.copied) << c.what;
        EXPECT_EQ (c.to.loadFileAsString(), c.result) << c.what;
    }

    // No temporary file is left for a scan to find.
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 3);
}

TEST_F (FactoryInstall, AnInstallCutShortByAFullDiskLeavesOnlyWholeFiles)
{
    // The disk fills up while the first larger preset is written: everything installed before
    // it stays, it and everything after it are missing, and no part of any file is left.
    const auto finished = librarytest::resultUnderFileSizeLimit (3300, [this] { return install().ok; });
    ASSERT_TRUE (finished.has_value());
    EXPECT_FALSE (*finished);

    const auto content = factorysound::contentFolder();
    int whole = 0;
    // Each pair is a source root and its installed root. An installed file is matched to its
    // source by the same relative path under both.
    for (const auto& [from, to] : { std::pair { content.getChildFile ("presets").getChildFile (options.pluginName), options.presetsFolder },
                                    std::pair { content.getChildFile ("settings").getChildFile (options.pluginName), options.settingsFolder } })
        for (const auto& installed : to.findChildFiles (juce::File::findFiles, true, "*"))
        {
            const auto source = from.getChildFile (installed.getRelativePathFrom (to));
            // A partial or temporary file under a name of its own has no source and stops the test
            // here; one under a final name fails the byte comparison.
            ASSERT_TRUE (source.existsAsFile()) << "left behind: " << installed.getFullPathName();
            EXPECT_EQ (librarytest::bytesOf (installed), librarytest::bytesOf (source)) << installed.getFullPathName();
            ++whole;
        }
    // Without this, an install that wrote nothing would pass, as the loop would have no file to
    // check.
    EXPECT_GT (whole, 0);

    // A later install with room completes what the first began.
    EXPECT_TRUE (install().ok);
}
