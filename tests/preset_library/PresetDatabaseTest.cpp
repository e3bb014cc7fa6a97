/*
 * Checks how the preset manager turns a tree of preset files and one metadata file into an ordered
 * list of packs and presets. Tests write files below the fixture's folders first, since the
 * manager reads the disk when it is made, then call makeManager and compare its packs with a table
 * of cases. Where the disk changes afterwards, a reload or a new manager has to come before the
 * next comparison. Metadata runs both ways: some tests write entries and look at the flags and
 * tags they give, others change them through the manager and read the saved result back.
 */
#include "tests/preset_library/LibraryFixture.h"

#include <map>

using namespace librarytest;

namespace
{
class PresetDatabase : public LibraryFixture
{
protected:
    // The content is plain text, not picture data, so the tests that use it depend on a picture's
    // name and place alone. A failed ASSERT_TRUE records a failure and leaves this helper, but the
    // calling test goes on.
    void writeImage (const juce::File& file)
    {
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText ("image"));
    }

    // A metadata file holding these entries (JSON texts) for the pack folders of those names.
    void writePackEntries (const std::vector<std::pair<const char*, const char*>>& entries)
    {
        // The folder name gets the trailing slash that marks a pack key, and the JSON text goes in
        // unquoted and unescaped. So { "Broken", "5" } becomes "Broken/": 5, which lets a test
        // supply an entry that is not an object.
        juce::StringArray parts;
        for (const auto& [folder, json] : entries)
            parts.add ("\"" + juce::String (folder) + "/\": " + json);
        writeMetadata ("{\"packs\": {" + parts.joinIntoString (", ") + "}}");
    }
};

using Names = std::vector<std::string>;
}

TEST_F (PresetDatabase, PacksComeInInitThenFactoryThenNameOrder)
{
    // The odd spellings matter: the space in "glitch " and those around " thumbnail " show that
    // names are matched trimmed, and the mixed capitals that case is ignored.
    for (const auto* folder : { "zeta", "Harmonic", "alpha", "glitch ", "Thumbnails", " thumbnail ", ".hidden", "Empty", "Beta" })
        presetsFolder.getChildFile (folder).createDirectory();
    writePreset ("zeta", "z.tovo", "z");
    writePresetFile (settingsFolder.getChildFile ("INIT.tovo"), R"({"name":"Start","plugin":"TestPlug","state":{}})");

    makeManager();
    // "glitch " and "Harmonic" come ahead of the others with no metadata at all, so their names
    // alone rank them. "Thumbnails" and " thumbnail " are no packs, while ".hidden" and the folder
    // without presets are. The name keeps its trailing space. Within each group case is ignored: a
    // plain byte order would put "Beta" before "alpha".
    EXPECT_EQ (packNames(), (Names { "INIT", "glitch ", "Harmonic", ".hidden", "alpha", "Beta", "Empty", "zeta" }));

    for (const auto* folder : { "Pack 10", "pack 2", "Pack 1", "Pack 02" })
        presetsFolder.getChildFile (folder).createDirectory();
    manager->reloadDatabase();
    // Digits inside a name compare as numbers, so "Pack 10" follows "pack 2" instead of "Pack 1".
    // "Pack 02" and "pack 2" have the same value, and the test fixes their order too.
    EXPECT_EQ (packNames(), (Names { "INIT", "glitch ", "Harmonic", ".hidden", "alpha", "Beta", "Empty", "Pack 1", "Pack 02", "pack 2", "Pack 10", "zeta" }));

    // The index has to follow the new order after a reload. The four added packs push "zeta" from
    // position 7 to 11, so an index left from the first scan would fail here for its preset "z".
    for (size_t i = 0; i < manager->getPacks().size(); ++i)
        for (const auto& p : manager->getPacks()[i].presets)
            EXPECT_EQ (p.packIndex, (int) i) << p.name;

    // Stops the test before the next lines use a null pointer. A folder without a metadata entry
    // counts as an active user pack.
    ASSERT_NE (pack ("Empty"), nullptr);
    EXPECT_TRUE (pack ("Empty")->presets.empty());
    EXPECT_TRUE (pack ("Empty")->isUserPack);
    EXPECT_TRUE (pack ("Empty")->isActive);
}

TEST_F (PresetDatabase, FoldersOfAnImportUnderWayOrCutShortAreNotPacksWhileOtherHiddenFoldersAre)
{
    struct Case { const char* folder; bool isPack; };
    // A folder is skipped when its name has a leading dot, then a name that may itself hold dots,
    // one of the three markers, a hyphen and sixteen lower-case hexadecimal digits. The packs in
    // the table each miss one part: no marker, too few digits, capital digits, a misspelt marker,
    // or no leading dot.
    const Case cases[] = {
        { ".Drums.importing-0123456789abcdef", false },
        { ".Drums.replaced-fedcba9876543210", false },
        { ".My.Pack.part-00000000deadbeef", false },
        { ".Drums", true },
        { ".Drums.importing-0123", true },
        { ".Drums.importing-0123456789ABCDEF", true },
        { ".Drums.Imp0rting-0123456789abcdef", true },
        { "Drums.importing-0123456789abcdef", true },
    };
    // Each folder gets a valid preset, so one that is missing from the list is missing because of
    // its name.
    for (const auto& c : cases)
        writePreset (c.folder, "a.tovo", "a");

    makeManager();
    for (const auto& c : cases)
        EXPECT_EQ (pack (c.folder) != nullptr, c.isPack) << c.folder;
}

TEST_F (PresetDatabase, PresetsAreSortedIgnoringCaseAndNamedByFileWithoutAName)
{
    writePreset ("Pack", "1.tovo", "b");
    writePreset ("Pack", "2.tovo", "A");
    writePreset ("Pack", "3.tovo", "a");
    // No name at all falls back to the file name, here "Nameless", whereas the empty name of the
    // next file is kept as it is and sorts first.
    writePresetFile (presetsFolder.getChildFile ("Pack/Nameless.tovo"), R"({"plugin":"TestPlug","state":{}})");
    writePresetFile (presetsFolder.getChildFile ("Pack/Blank.tovo"), R"({"name":"","plugin":"TestPlug","state":{}})");
    // Neither this file nor the next may be listed: the first has another extension, the second
    // lies one folder too deep.
    writePresetFile (presetsFolder.getChildFile ("Pack/Other.json"), R"({"name":"Other","plugin":"TestPlug","state":{}})");
    writePresetFile (presetsFolder.getChildFile ("Pack/Deeper/Deep.tovo"), R"({"name":"Deep","plugin":"TestPlug","state":{}})");

    makeManager();
    const auto names = presetNames (*pack ("Pack"));
    ASSERT_EQ (names.size(), 5u);
    EXPECT_EQ (names[0], "");
    // "A" and "a" are equal when case is ignored, so either may come first. Lower-casing both
    // keeps the test from demanding an order between them.
    EXPECT_EQ (juce::String (names[1]).toLowerCase(), "a");
    EXPECT_EQ (juce::String (names[2]).toLowerCase(), "a");
    EXPECT_EQ (names[3], "b");
    EXPECT_EQ (names[4], "Nameless");
}

TEST_F (PresetDatabase, OnlyPresetsOfThisPlugInAreListed)
{
    struct Case { const char* file; const char* json; bool listed; };
    // The plug-in is looked for in "plugin", then "pluginName", then "pluginName" inside the
    // state, and an empty value counts as absent. The first value found decides: other.tovo is
    // refused although its state names TestPlug. The comparison respects case, and the last three
    // files are refused because they hold an array, nothing, or an object without its closing
    // brace.
    const Case cases[] = {
        { "plugin.tovo", R"({"plugin":"TestPlug"})", true },
        { "pluginName.tovo", R"({"plugin":"","pluginName":"TestPlug"})", true },
        { "state.tovo", R"({"state":{"pluginName":"TestPlug"}})", true },
        { "other.tovo", R"({"plugin":"Other","state":{"pluginName":"TestPlug"}})", false },
        { "case.tovo", R"({"plugin":"testplug"})", false },
        { "none.tovo", R"({"name":"x"})", false },
        { "array.tovo", R"([{"plugin":"TestPlug"}])", false },
        { "empty.tovo", "", false },
        { "broken.tovo", R"({"plugin":"TestPlug")", false },
    };
    for (const auto& c : cases)
        writePresetFile (presetsFolder.getChildFile ("Pack").getChildFile (c.file), c.json);

    makeManager();
    std::set<juce::String> listed;
    for (const auto& p : pack ("Pack")->presets)
        listed.insert (p.file.getFileName());

    for (const auto& c : cases)
        EXPECT_EQ (listed.count (c.file) == 1, c.listed) << c.file;
}

TEST_F (PresetDatabase, ALargePresetIsListedByWhatPrecedesItsStateAndReadWholeOnlyWhenItsHeaderIsNotThere)
{
    // Each file is larger than the part of it a scan reads first.
    const std::string pad = "\"pad\":\"" + std::string (100 * 1024, ' ') + "\"";
    // Twice the values a text may hold: read whole, the file is refused.
    std::string flood = R"({"a":[{})";
    // The opening text already holds one {}, so counting from 1 adds 999,999 more and gives a
    // million objects.
    for (int i = 1; i < 1'000'000; ++i)
        flood += ",{}";
    flood += "]}";

    struct Case { const char* file; std::string json; const char* listedAs; };
    // "flood.tovo" can be listed only if the scan stops at the state, because reading it whole
    // fails. "after", "inner" and "named-after" lack a name or plug-in before the state, and
    // "late" reaches its state only after the padding, so these need the whole file. "other" is
    // refused by its own header. "cut" has no closing brace, which comes to light in the whole
    // read.
    const Case cases[] = {
        { "flood.tovo", R"({"name":"Flooded","plugin":"TestPlug","state":)" + flood + "}", "Flooded" },
        { "after.tovo", R"({"state":{"pluginName":"TestPlug",)" + pad + R"(},"name":"After","plugin":"TestPlug"})", "After" },
        { "inner.tovo", R"({"name":"Inner","state":{"pluginName":"TestPlug",)" + pad + "}}", "Inner" },
        { "named-after.tovo", R"({"plugin":"TestPlug","state":{)" + pad + R"(},"name":"Named After"})", "Named After" },
        { "late.tovo", "{" + pad + R"(,"name":"Late","plugin":"TestPlug","state":{}})", "Late" },
        { "other.tovo", R"({"name":"Other","plugin":"Other","state":{"pluginName":"TestPlug",)" + pad + "}}", nullptr },
        { "cut.tovo", R"({"name":"Cut","plugin":"TestPlug",)" + pad + R"(,"state":{})", nullptr },
    };
    for (const auto& c : cases)
        writePresetFile (presetsFolder.getChildFile ("Pack").getChildFile (c.file), c.json);

    makeManager();
    std::map<juce::String, juce::String> listed;
    for (const auto& p : pack ("Pack")->presets)
        listed[p.file.getFileName()] = p.name;

    // The count is checked before the lookup because operator[] would add an empty name for a
    // missing file. The placeholder text lets one comparison catch a wrong name, a missing preset
    // and one listed by mistake.
    for (const auto& c : cases)
        EXPECT_EQ (listed.count (c.file) == 1 ? listed[c.file] : juce::String ("(not listed)"),
                   c.listedAs != nullptr ? juce::String (c.listedAs) : juce::String ("(not listed)")) << c.file;
}

TEST_F (PresetDatabase, APresetRewrittenInPlaceIsListedAsItIsNowInEveryInstance)
{
    const auto file = writePresetFile (presetsFolder.getChildFile ("Pack/Lead.tovo"), R"({"name":"One","plugin":"TestPlug"})");
    makeManager();
    // A second manager over the same folders, which has to notice changes made on disk without
    // being told by the first.
    PresetManager other (options(), plugin.getter(), plugin.applier());
    other.initialise();

    // The same size, the same file, at once: nothing but the content tells the versions apart.
    for (const auto* name : { "Two", "Six" })
    {
        {
            // The inner braces close the stream, which flushes it, before any manager reloads. The
            // stream opens an existing file at its end, so without setPosition the text would be
            // appended. Rewinding does not shorten the file, which works because "One", "Two" and
            // "Six" are equally long.
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (out.setPosition (0));
            out.writeText (juce::String (R"({"name":")") + name + R"(","plugin":"TestPlug"})", false, false, nullptr);
        }
        for (auto* m : { manager.get(), &other })
        {
            m->reloadDatabase();
            ASSERT_EQ (m->getPacks().size(), 1u);
            ASSERT_EQ (m->getPacks()[0].presets.size(), 1u);
            EXPECT_EQ (m->getPacks()[0].presets[0].name, name);
        }
    }

    // A file that changed into something else, or went, is no longer listed.
    file.replaceWithText (R"({"name":"Gone","plugin":"Other"})");
    // The pack itself stays, as its folder is still there; only its list of presets becomes empty.
    manager->reloadDatabase();
    EXPECT_TRUE (pack ("Pack")->presets.empty());
    file.deleteFile();
    // This manager last saw the file as "Six" and has missed the version for the other plug-in, so
    // it goes straight from a listed preset to a deleted file.
    other.reloadDatabase();
    EXPECT_TRUE (other.getPacks()[0].presets.empty());
}

TEST_F (PresetDatabase, TheInitPresetIsSearchedInItsOrder)
{
    // Each case adds a candidate that ranks above everything written before it.
    struct Case { const char* path; };
    // The order runs from the lowest rank to the highest, so reordering the rows breaks the test.
    // Earlier candidates stay on disk where they can, which means that each new one wins by rank
    // and not for want of a rival.
    const Case candidates[] = {
        { "INIT/any.tovo" },
        { "INIT/INIT.tovo" },
        { "INIT.tovo" },
        { "INIT" },
    };

    for (const auto& c : candidates)
    {
        SCOPED_TRACE (c.path);
        const auto file = settingsFolder.getChildFile (c.path);
        if (! file.getParentDirectory().isDirectory())
            file.getParentDirectory().createDirectory();
        if (juce::String (c.path) == "INIT")
        {
            // A file named like the INIT folder cannot coexist with it: start again.
            settingsFolder.getChildFile ("INIT").deleteRecursively();
        }
        // The name in the file differs on purpose: the preset has to be shown as "INIT" whatever
        // its file says.
        writePresetFile (file, juce::String (R"({"name":"Whatever","plugin":"TestPlug","state":{}})"));

        makeManager();
        // Ends the test before front() is called on an empty list.
        ASSERT_FALSE (manager->getPacks().empty());
        const auto& init = manager->getPacks().front();
        EXPECT_EQ (init.name, "INIT");
        EXPECT_FALSE (init.isUserPack);
        ASSERT_EQ (init.presets.size(), 1u);
        EXPECT_EQ (init.presets[0].name, "INIT");
        EXPECT_EQ (init.presets[0].file, file);
        // The pack's folder follows the file found: the INIT folder for the first two candidates,
        // the settings folder itself for the last two.
        EXPECT_EQ (init.folder, file.getParentDirectory());
        EXPECT_TRUE (manager->isProtectedPreset (init.presets[0]));
    }

    // A file of another plug-in gives no INIT pack.
    settingsFolder.getChildFile ("INIT").replaceWithText (R"({"plugin":"Other"})");
    // Leaves the rewritten file as the sole candidate, so the empty list below results from its
    // plug-in name.
    settingsFolder.getChildFile ("INIT.tovo").deleteFile();
    makeManager();
    EXPECT_TRUE (manager->getPacks().empty());
}

TEST_F (PresetDatabase, PackFlagsComeFromMetadataAndProtectedNames)
{
    for (const auto* folder : { "Plain", "Hidden", "Factory", "Named", "Broken" })
        presetsFolder.getChildFile (folder).createDirectory();

    writePackEntries ({ { "Hidden", R"({"isActive": false})" },
                        { "Factory", R"({"isUserPack": false, "isActive": true})" },
                        { "Named", R"({"isUserPack": true})" },
                        { "Broken", "5" } });

    auto o = options();
    // The spaces and the small letter show that protected names are compared trimmed and without
    // regard to case.
    o.protectedPackNames = { " named " };
    makeManager (o);

    struct Case { const char* pack; bool user, active, protectedPack; };
    // "Named" is protected by the options, which outweighs its own entry saying isUserPack true.
    // "Broken" has a number for an entry and gets the same defaults as "Plain", which has none.
    const Case cases[] = {
        { "Plain", true, true, false },
        { "Hidden", true, false, false },
        { "Factory", false, true, true },
        { "Named", false, true, true },
        { "Broken", true, true, false },
    };
    for (const auto& c : cases)
    {
        const auto* p = pack (c.pack);
        ASSERT_NE (p, nullptr) << c.pack;
        EXPECT_EQ (p->isUserPack, c.user) << c.pack;
        EXPECT_EQ (p->isActive, c.active) << c.pack;
        EXPECT_EQ (manager->isProtectedPack (*p), c.protectedPack) << c.pack;
    }
}

TEST_F (PresetDatabase, MetadataKeysArePathsBelowThePresetsFolder)
{
    makeManager();
    struct Case { juce::File item; bool folder; const char* key; };
    // None of these items is created on disk, so a key is worked out from the path alone. The
    // slash at the end sets a pack apart from a file, and sets "deadbeef/" apart from an older
    // key, which is bare hexadecimal digits. The INIT file lies outside the presets folder, so its
    // key climbs out with "..".
    const Case cases[] {
        { presetsFolder.getChildFile ("Drums"), true, "Drums/" },
        { presetsFolder.getChildFile ("Drums/Kick.tovo"), false, "Drums/Kick.tovo" },
        { presetsFolder.getChildFile ("~x/~y.tovo"), false, "~x/~y.tovo" },
        { presetsFolder.getChildFile ("deadbeef"), true, "deadbeef/" },
        { settingsFolder.getChildFile ("INIT.tovo"), false, "../settings/INIT.tovo" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.folder ? manager->packKey (c.item) : manager->presetKey (c.item), juce::String (c.key)) << c.key;

    // The older form: the 64-bit hash of the full path, h = 101 h + c, as lower-case hexadecimal.
    const juce::File file ("/a/b.tovo");
    // Unsigned arithmetic is needed because the product overflows within a few characters and has
    // to wrap modulo 2^64. For a path beginning with "/a" the hash is 47 after the slash, then 101
    // * 47 + 97 = 4844.
    juce::uint64 hash = 0;
    for (auto p = file.getFullPathName().getCharPointer(); ! p.isEmpty(); ++p)
        hash = 101 * hash + (juce::uint64) *p;
    EXPECT_EQ (PresetManager::legacyMetadataKey (file), juce::String::toHexString ((juce::int64) hash));
}

TEST_F (PresetDatabase, FactoryFlagsHiddenPacksAndTagsSurviveAMoveOfTheDataFolder)
{
    writeInitPreset();
    writePreset ("Factory", "Keys.tovo", "Keys");
    writePreset ("Mine", "Lead.tovo", "Lead");
    writeMetadata (R"({"packs": {"Factory/": {"isUserPack": false}}})");
    makeManager();
    ASSERT_TRUE (manager->setPackActive (*pack ("Mine"), false));
    ASSERT_TRUE (manager->setPresetColourTag (*preset ("Mine", "Lead"), PresetColourTag::red));
    ASSERT_TRUE (manager->setPresetColourTag (*preset ("INIT", "INIT"), PresetColourTag::yellow));
    // The manager has to be gone before its folders move, so that it holds nothing open or unsaved
    // at the old place.
    manager.reset();

    // As when the data folder is moved or XDG_DATA_HOME changes.
    const auto moved = root.getSiblingFile (root.getFileName() + "-moved");
    ASSERT_TRUE (root.moveFileTo (moved));
    // The fixture's paths have to follow the move before the next manager is made. The presets and
    // settings folders move together, so the relative key "../settings/INIT.tovo" still fits.
    root = moved;
    presetsFolder = root.getChildFile ("presets");
    settingsFolder = root.getChildFile ("settings");
    makeManager();

    EXPECT_FALSE (pack ("Factory")->isUserPack);
    EXPECT_TRUE (manager->isProtectedPack (*pack ("Factory")));
    EXPECT_FALSE (pack ("Mine")->isActive);
    EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::red);
    EXPECT_EQ (preset ("INIT", "INIT")->colourTag, PresetColourTag::yellow);
}

TEST_F (PresetDatabase, AFileOfTheOlderKeyFormIsReadOnceAndRewritten)
{
    writeInitPreset();
    writePreset ("Factory", "Keys.tovo", "Keys");
    writePreset ("Mine", "Lead.tovo", "Lead");
    writePresetFile (juce::File (presetsFolder.getFullPathName() + "/Mine/~Odd.tovo"), R"({"name":"Odd","plugin":"TestPlug","state":{}})");
    writePreset ("Newer", "Pad.tovo", "Pad");
    // An older key hashes the full path, which depends on where the test runs, so the metadata
    // text has to be put together at run time.
    const auto legacy = [this] (const juce::String& path) { return PresetManager::legacyMetadataKey (presetsFolder.getChildFile (path)); };
    const auto initKey = PresetManager::legacyMetadataKey (settingsFolder.getChildFile ("INIT.tovo"));
    // Older keys of packs and presets on disk, one of nothing on disk, and one whose item also
    // has an entry in today's form, which wins.
    writeMetadata ("{\"packs\": {\"" + legacy ("Factory") + "\": {\"isUserPack\": false, \"note\": \"kept\"},"
                   " \"" + legacy ("Mine") + "\": {\"isActive\": false},"
                   " \"" + legacy ("Gone") + "\": {\"isActive\": false},"
                   " \"" + legacy ("Newer") + "\": {\"isActive\": false}, \"Newer/\": {\"isActive\": true}},"
                   " \"presets\": {\"" + legacy ("Mine/Lead.tovo") + "\": {\"colourTag\": \"red\"},"
                   " \"" + legacy ("Mine/~Odd.tovo") + "\": {\"colourTag\": \"orange\"},"
                   " \"" + initKey + "\": {\"colourTag\": \"yellow\"}},"
                   " \"nextGenericThumbnailIndex\": 2}");
    makeManager();

    EXPECT_FALSE (pack ("Factory")->isUserPack);
    EXPECT_FALSE (pack ("Mine")->isActive);
    EXPECT_TRUE (pack ("Newer")->isActive);
    EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::red);
    EXPECT_EQ (preset ("Mine", "Odd")->colourTag, PresetColourTag::orange);
    EXPECT_EQ (preset ("INIT", "INIT")->colourTag, PresetColourTag::yellow);

    const auto written = readMetadata();
    // Returns a set, so the comparisons below do not depend on the order of the properties in the
    // file. The argument has to be a JSON object, as its properties are read without a check.
    const auto keysOf = [] (const juce::var& object)
    {
        std::set<std::string> keys;
        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.insert (property.name.toString().toStdString());
        return keys;
    };
    // A hash cannot be turned back into a path, so only items found on disk get today's key. The
    // entry for "Gone" therefore stays under its old key, while the old one for "Newer" is dropped
    // in favour of its newer entry.
    EXPECT_EQ (keysOf (written["packs"]), (std::set<std::string> { "Factory/", "Mine/", "Newer/", legacy ("Gone").toStdString() }));
    EXPECT_EQ (keysOf (written["presets"]), (std::set<std::string> { "Mine/Lead.tovo", "Mine/~Odd.tovo", "../settings/INIT.tovo" }));
    // Properties the manager has no use for, such as this note, move along with their entry.
    EXPECT_EQ (written["packs"]["Factory/"]["note"].toString(), "kept");
    EXPECT_EQ ((int) written["nextGenericThumbnailIndex"], 2);

    // Once rewritten, a second start writes nothing.
    const auto bytes = bytesOf (settingsFolder.getChildFile ("preset_metadata.xml"));
    // The old key of "Gone" is still in the file, so this start also shows that an unmatched key
    // does not change the file again.
    makeManager();
    EXPECT_EQ (bytesOf (settingsFolder.getChildFile ("preset_metadata.xml")), bytes);
}

TEST_F (PresetDatabase, ColourTagsComeFromThePresetEntries)
{
    const auto a = writePreset ("Pack", "A.tovo", "A");
    const auto b = writePreset ("Pack", "B.tovo", "B");
    writePreset ("Pack", "C.tovo", "C");
    // "Red" is accepted despite its capital, while the unknown "pink" gives grey, the same as
    // having no entry.
    writeMetadata ("{\"presets\": {\"" + a.getRelativePathFrom (presetsFolder) + "\": {\"colourTag\": \"Red\"},"
                   "\"" + b.getRelativePathFrom (presetsFolder) + "\": {\"colourTag\": \"pink\"}}}");
    makeManager();
    EXPECT_EQ (preset ("Pack", "A")->colourTag, PresetColourTag::red);
    EXPECT_EQ (preset ("Pack", "B")->colourTag, PresetColourTag::grey);
    EXPECT_EQ (preset ("Pack", "C")->colourTag, PresetColourTag::grey);
}

TEST_F (PresetDatabase, PackPicturesAreTheOwnOneFirstThenTheGenericOne)
{
    for (const auto* folder : { "Own", "Both", "Generic", "Foreign", "Escape", "None" })
        presetsFolder.getChildFile (folder).createDirectory();
    const auto thumbs = settingsFolder.getChildFile ("thumbnails");
    const auto generic = settingsFolder.getChildFile ("generic");
    writeImage (thumbs.getChildFile ("Own.jpg"));
    writeImage (thumbs.getChildFile ("Both.jpeg"));
    writeImage (thumbs.getChildFile ("Both.png"));
    writeImage (generic.getChildFile ("G1.PNG"));
    writeImage (generic.getChildFile ("G2.gif"));
    // This picture really exists, and "../../outside.png" leads to it from the generic folder, so
    // the refusal below is about leaving that folder and not about a missing file.
    writeImage (root.getChildFile ("outside.png"));

    writePackEntries ({ { "Both", R"({"genericThumbnail": "G1.PNG"})" },
                        { "Generic", R"({"genericThumbnail": "G1.PNG"})" },
                        { "Foreign", R"({"genericThumbnail": "G2.gif"})" },
                        { "Escape", R"({"genericThumbnail": "../../outside.png"})" } });
    makeManager();

    struct Case { const char* pack; juce::File expected; };
    // "Both" has two pictures of its own and a generic one: its own come first, and png beats
    // jpeg. "Generic" shows that a capital extension is accepted, while the gif of "Foreign" is
    // refused though the file exists. An empty File means no picture.
    const Case cases[] = {
        { "Own", thumbs.getChildFile ("Own.jpg") },
        { "Both", thumbs.getChildFile ("Both.png") },
        { "Generic", generic.getChildFile ("G1.PNG") },
        { "Foreign", juce::File() },
        { "Escape", juce::File() },
        { "None", juce::File() },
    };
    for (const auto& c : cases)
        EXPECT_EQ (pack (c.pack)->thumbnail, c.expected) << c.pack;
}

TEST_F (PresetDatabase, GenericPicturesAreHandedOutRoundRobinInNameOrder)
{
    struct Case { int images; juce::var nextIndex; int expectedImage; int expectedNext; };
    // A stored index is clamped to the pictures at hand, not wrapped. With three pictures, 7
    // becomes 2, and the next index is (2 + 1) % 3 = 0; wrapping would give 7 % 3 = 1 instead.
    // Fractions are cut off, so 1.9 counts as 1. With one picture the next index stays 0.
    const Case cases[] = {
        { 3, 7, 2, 0 },
        { 3, juce::var(), 0, 1 },
        { 3, -4, 0, 1 },
        { 3, 1, 1, 2 },
        { 3, 1.9, 1, 2 },
        { 3, 1e300, 2, 0 }, // clamped before it becomes an int
        { 3, -1e300, 0, 1 },
        { 3, "2", 0, 1 },   // text is no index
        { 1, juce::var(), 0, 0 },
    };
    // Listed in the expected order, which ignores case: by bytes "B.jpg" would come first.
    const char* names[] = { "a.png", "B.jpg", "c.JPEG" };

    for (const auto& c : cases)
    {
        settingsFolder.getChildFile ("generic").deleteRecursively();
        // Written last to first, so that the order of creation cannot pass for the order by name.
        for (int i = c.images - 1; i >= 0; --i)
            writeImage (settingsFolder.getChildFile ("generic").getChildFile (names[i]));
        // A file that is no picture, which the count checked below must leave out.
        writeImage (settingsFolder.getChildFile ("generic").getChildFile ("z.txt"));

        makeManager();
        ASSERT_EQ ((int) manager->getGenericThumbnailFiles().size(), c.images);
        const auto folder = presetsFolder.getChildFile ("New");
        // The index is set inside the same edit, just before the assignment reads it, so both work
        // on the same metadata. The pack folder does not exist, as the assignment needs only its
        // path.
        ASSERT_TRUE (manager->editMetadata ([&] (juce::var& metadata)
        {
            // A void value leaves the property out altogether, which is the case of a library that
            // has never handed out a picture.
            if (! c.nextIndex.isVoid())
                metadata.getDynamicObject()->setProperty ("nextGenericThumbnailIndex", c.nextIndex);
            manager->assignNextGenericThumbnailToPack (folder);
            return true;
        }));

        const auto written = readMetadata();
        EXPECT_EQ (written["packs"]["New/"]["genericThumbnail"].toString(), names[c.expectedImage]);
        EXPECT_EQ ((int) written["nextGenericThumbnailIndex"], c.expectedNext);
        // Removes the saved index and assignment, so that the next case starts from nothing.
        settingsFolder.getChildFile ("preset_metadata.xml").deleteFile();
    }

    // Without pictures nothing is assigned.
    settingsFolder.getChildFile ("generic").deleteRecursively();
    makeManager();
    manager->assignNextGenericThumbnailToPack (presetsFolder.getChildFile ("New"));
    // The missing property shows that the call left the metadata alone and did not store a
    // starting index of 0.
    EXPECT_FALSE (manager->getMetadata().hasProperty ("nextGenericThumbnailIndex"));
}

TEST_F (PresetDatabase, AnEmptyLibraryAnnouncesOneEmptyDatabase)
{
    makeManager();
    EXPECT_TRUE (manager->getPacks().empty());
    // Exactly one event is expected: the announcement comes even when there is nothing to list,
    // and start-up must not repeat it.
    EXPECT_EQ (listener.take(), std::vector<std::string> { "db" });
}
