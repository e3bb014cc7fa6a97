/*
 * Feeds malformed, oversized and deeply nested files to the readers, to a library starting up, to
 * metadata edits and to archive import, and checks that the bad ones are refused while good ones
 * beside them survive. One table of cases serves both the reader test and the startup test. Tests
 * that cover both forms set presetsFormat before writing, since the library's writer and reader
 * follow it. Where a test replaces files under a running library, it resets the manager first and
 * makes a new one afterwards, so that the new files are what gets read.
 */
#include "tests/preset_library/LibraryFixture.h"
#include "tests/support/HostileFiles.h"

#include <juce_events/juce_events.h>

using namespace librarytest;

namespace
{
using Names = std::vector<std::string>;

using hostile::objectOfKeys;
using hostile::singleQuoteNesting;

// Reserves the whole length first, so 200000 copies of a 3-byte piece fill one 600000-byte buffer
// without regrowing.
std::string repeated (const std::string& piece, int times)
{
    std::string text;
    text.reserve (piece.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

std::string binaryNoise (size_t size)
{
    std::string bytes (size, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    juce::Random random (33);
    for (auto& b : bytes)
        b = (char) random.nextInt (256);
    return bytes;
}

// A preset whose state is a flood of empty objects: a few bytes each, an allocation each when
// built.
std::string emptyObjectFlood (int count)
{
    // The first object is part of the opening text, so count - 1 more follow: a count of 3 gives
    // [{},{},{}]. The count must be at least 1, as a negative repeat would become a huge size in
    // repeated.
    return R"({"name":"Flood","plugin":"TestPlug","state":{"a":[{})" + repeated (",{}", count - 1) + "]}}";
}

// The truncated cases are the first halves of these two texts, and the name "Good" in both is what
// Expect::good is checked against.
const std::string goodJson = R"({"name":"Good","plugin":"TestPlug","state":{"gain":0.5}})";
const std::string goodXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plainPresetManager type=\"object\">"
                            "<property name=\"name\"><value type=\"string\">Good</value></property>"
                            "<property name=\"plugin\"><value type=\"string\">TestPlug</value></property></plainPresetManager>";

// What the reader must make of a file: nothing at all, or an object named "Good".
enum class Expect { nothing, good };

// Labels repeat between the forms, so the reader test adds the form to its trace.
struct HostileCase
{
    const char* label;
    int format; // 0 JSON, 1 XML, -1 both
    std::string bytes;
    Expect expect;
};

// Each call builds the table anew, including two texts of about 20 MB. A range-for over the result
// keeps the vector alive for the whole loop, so references to its rows stay valid there.
std::vector<HostileCase> hostileCases()
{
    // 20u << 20 is 20971520 characters of content, in a document that is otherwise well formed, so
    // size is the only reason to refuse it.
    const std::string bigXml = "<?xml version=\"1.0\"?><a type=\"string\">" + std::string (20u << 20, 'x') + "</a>";
    // The good rows show that the reader does not simply refuse everything. The number
    // 1e4294967296 is among them: its exponent is 2 to the power 32, which would wrap to 0 in 32
    // bits, yet the rest of the file must still read. In the entity row each &e; stands for two
    // more of itself, so expanding it would never end.
    return {
        { "the good file", 0, goodJson, Expect::good },
        { "the good file", 1, goodXml, Expect::good },
        { "single quotes hiding a million brackets", 0, singleQuoteNesting (1'000'000), Expect::nothing },
        { "single-quoted strings", 0, R"({'name':'Good','plugin':'TestPlug'})", Expect::nothing },
        { "a million plain brackets", 0, std::string (1'000'000, '['), Expect::nothing },
        { "300 thousand keys", 0, objectOfKeys (300'000), Expect::nothing },
        { "600 thousand empty objects in the state", 0, emptyObjectFlood (600'000), Expect::nothing },
        { "truncated", 0, goodJson.substr (0, goodJson.size() / 2), Expect::nothing },
        { "truncated", 1, goodXml.substr (0, goodXml.size() / 2), Expect::nothing },
        { "binary", -1, binaryNoise (4096), Expect::nothing },
        { "20 MB", 0, "{\"name\":\"" + std::string (20u << 20, 'x') + "\"}", Expect::nothing },
        { "20 MB", 1, bigXml, Expect::nothing },
        { "a number beyond the doubles", 0, R"({"name":"Good","plugin":"TestPlug","x":1e4294967296})", Expect::good },
        { "a DOCTYPE hiding 200 thousand elements", 1, "<!DOCTYPE <x> <q v=\" >>" + repeated ("<a>", 200'000), Expect::nothing },
        { "an entity that refers to itself", 1,
          "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a type=\"string\">&e;</a>", Expect::nothing },
        { "an entity the reader does not know", 1, "<a type=\"string\">&nbsp;</a>", Expect::nothing },
        { "a processing instruction inside", 1, "<a><?x?>b</a>", Expect::nothing },
        { "200 thousand nested elements", 1, "<a type=\"array\">" + repeated ("<item type=\"array\">", 200'000), Expect::nothing },
        { "50 thousand properties", 1,
          "<a type=\"object\">" + [] { std::string t; for (int i = 0; i < 50'000; ++i) t += "<property name=\"k" + std::to_string (i) + "\"><value type=\"int\" value=\"0\"/></property>"; return t; }() + "</a>",
          Expect::nothing },
    };
}
}

class HostileLibraryFiles : public LibraryFixture
{
protected:
    // Runs the message loop for 30 ms, so that work posted to the message thread during a call is
    // delivered before the test looks at the result.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    juce::File writeBytes (const juce::File& file, const std::string& bytes)
    {
        // A path inside a pack that does not exist yet works too, because its folder is made here.
        file.getParentDirectory().createDirectory();
        // The bytes go out as they are, zeros and invalid UTF-8 included, where writing them as
        // text could change them. EXPECT rather than ASSERT, since ASSERT returns without a value
        // and this function returns the file.
        EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        return file;
    }
};

TEST_F (HostileLibraryFiles, PresetAndMetadataReadersRefuseHostileFilesAndKeepGoodOnes)
{
    const auto file = root.getChildFile ("case.tovo");
    for (const auto& c : hostileCases())
    {
        for (const int format : { 0, 1 })
        {
            // A case marked -1 runs in both forms; one marked 0 or 1 is skipped in the other.
            if (c.format >= 0 && c.format != format)
                continue;
            SCOPED_TRACE (std::string (c.label) + (format == 0 ? " (JSON)" : " (XML)"));
            presetsFormat = format;
            writeBytes (file, c.bytes);
            // Both sets of limits must give the same answer, so a case that is refused for its
            // size has to exceed the larger set as well.
            for (const auto& limits : { presetFileLimits, metadataFileLimits })
            {
                const auto value = parseFormattedVarFile (file, limits);
                // Looking up a name in a void var gives an empty string, so a good file wrongly
                // refused fails here without a crash.
                if (c.expect == Expect::good)
                    EXPECT_EQ (value["name"].toString(), "Good");
                else
                    EXPECT_TRUE (value.isVoid()) << juce::JSON::toString (value, true).substring (0, 80);
            }
        }
    }

    // A folder, a FIFO or nothing where a file should be.
    presetsFormat = 0;
    EXPECT_TRUE (parseFormattedVarFile (root).isVoid());
    EXPECT_TRUE (parseFormattedVarFile (root.getChildFile ("missing.tovo")).isVoid());
}

TEST_F (HostileLibraryFiles, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    const auto file = root.getChildFile ("case.tovo");
    // One replacement character for one bad byte, four characters in all. The byte 0xff never
    // occurs in UTF-8, while 0xc0 has the form of a lead byte, so its case also shows that the "o"
    // after it is not swallowed.
    const juce::String replaced = juce::String ("G") + juce::String::charToString (0xfffd) + "od";
    for (const auto& [format, bytes] : std::vector<std::pair<int, std::string>> {
             { 0, R"({"name":"G)" "\xff" R"(od","plugin":"TestPlug"})" },
             { 1, "<a type=\"object\"><property name=\"name\"><value type=\"string\">G\xc0od</value></property></a>" } })
    {
        presetsFormat = format;
        writeBytes (file, bytes);
        EXPECT_EQ (parseFormattedVarFile (file)["name"].toString(), replaced) << format;
    }
}

TEST_F (HostileLibraryFiles, NumbersBeyondTheirTypeReadAsZeroInTheXmlForm)
{
    presetsFormat = 1;
    // The first two values have 20 and 23 digits, beyond the 19 of the largest int64, and the
    // third is beyond the largest double. The last two are in range and show that a leading space
    // is skipped and that 17 decimals are read exactly.
    const auto file = writeBytes (root.getChildFile ("numbers.tovo"),
        "<a type=\"object\">"
        "<property name=\"int\"><value type=\"int\" value=\"99999999999999999999\"/></property>"
        "<property name=\"int64\"><value type=\"int64\" value=\"-99999999999999999999999\"/></property>"
        "<property name=\"double\"><value type=\"double\" value=\"1e4294967296\"/></property>"
        "<property name=\"small\"><value type=\"int\" value=\" 42\"/></property>"
        "<property name=\"exact\"><value type=\"double\" value=\"0.10000000000000001\"/></property>"
        "</a>");
    const auto value = parseFormattedVarFile (file);
    // The kind is checked apart from the value: a number out of range becomes 0 of its declared
    // type, neither clamped to the limit nor turned void.
    EXPECT_TRUE (value["int"].isInt());
    EXPECT_EQ ((int) value["int"], 0);
    EXPECT_TRUE (value["int64"].isInt64());
    EXPECT_EQ ((juce::int64) value["int64"], 0);
    EXPECT_EQ ((double) value["double"], 0.0);
    EXPECT_EQ ((int) value["small"], 42);
    EXPECT_EQ ((double) value["exact"], 0.1);
}

TEST_F (HostileLibraryFiles, ALibraryWithHostileFilesInItsFoldersStartsAndLeavesThemOut)
{
    for (const int format : { 0, 1 })
    {
        SCOPED_TRACE (format);
        // The manager goes before the folders it works on are deleted, and the new one is made
        // only when all files are in place, because the test is about what a start finds.
        manager.reset();
        presetsFolder.deleteRecursively();
        settingsFolder.deleteRecursively();
        presetsFormat = format;

        writePreset ("Pack", "Good.tovo", "Good");
        if (format == 1)
        {
            // The library's own writer, so the good preset is in the XML form too.
            writeFormattedVarFile (presetsFolder.getChildFile ("Pack/Good.tovo"), juce::JSON::parse (goodJson));
        }
        // Numbered names keep one case from overwriting another in the same folder.
        int n = 0;
        for (const auto& c : hostileCases())
            if (c.expect == Expect::nothing && (c.format < 0 || c.format == format))
                writeBytes (presetsFolder.getChildFile ("Pack/hostile" + juce::String (n++) + ".tovo"), c.bytes);

        // The metadata file too, in the form the library reads.
        writeBytes (options().metadataFile, format == 0 ? singleQuoteNesting (1'000'000) : "<a><?x?>b</a>");

        // The start itself is part of the test: it meets the hostile presets and the unreadable
        // metadata together.
        makeManager();
        ASSERT_NE (pack ("Pack"), nullptr);
        // A scan reads a large preset's header alone: those whose sound header precedes a state
        // beyond the reader's limits are listed, and a load refuses them.
        EXPECT_EQ (presetNames (*pack ("Pack")), (format == 0 ? Names { "Flood", "Good", "Keys" } : Names { "Good" }));
        // In the JSON round this covers Flood and Keys, which are listed but must not load. In the
        // XML round only Good is listed.
        for (const auto& preset : pack ("Pack")->presets)
            if (preset.name != "Good")
                EXPECT_FALSE (manager->loadPresetFromFile (preset.file)) << preset.name;

        // The damaged metadata gives way to the first edit, kept aside for recovery.
        EXPECT_TRUE (manager->setPackActive (*pack ("Pack"), false));
        // The pack is looked up again after the edit, so the check reads the library's current
        // entry.
        ASSERT_NE (pack ("Pack"), nullptr);
        EXPECT_FALSE (pack ("Pack")->isActive);
    }
}

TEST_F (HostileLibraryFiles, MetadataBeyondItsCapsReadsAsEmptyAndWithinThemAsItIs)
{
    writePreset ("Pack", "Good.tovo", "Good");
    const juce::String key ("Pack/");
    // Builds metadata with the given number of entries under "presets", keyed "0", "1" and so on.
    // These keys match no preset in the folder; only their count matters. The inactive pack is the
    // probe: it reads as inactive only if the file was taken.
    const auto metadataWith = [&] (int extraPresetEntries)
    {
        std::string text = "{\"packs\":{\"" + key.toStdString() + "\":{\"isActive\":false}},\"presets\":{";
        for (int i = 0; i < extraPresetEntries; ++i)
            text += (i > 0 ? "," : "") + std::string ("\"") + std::to_string (i) + "\":{\"colourTag\":\"red\"}";
        return text + "}}";
    };

    // Exactly as many members as one object may have, so the file is still accepted.
    writeBytes (options().metadataFile, metadataWith (metadataFileLimits.maxObjectMembers));
    makeManager();
    ASSERT_NE (pack ("Pack"), nullptr);
    EXPECT_FALSE (pack ("Pack")->isActive) << "a library as large as the caps allow reads whole";

    manager.reset();
    // One member more and the whole file counts as empty, not just the surplus, so the pack is
    // active again.
    writeBytes (options().metadataFile, metadataWith (metadataFileLimits.maxObjectMembers + 1));
    makeManager();
    ASSERT_NE (pack ("Pack"), nullptr);
    EXPECT_TRUE (pack ("Pack")->isActive);
}

TEST_F (HostileLibraryFiles, ANumberBeyondTheDoublesInTheMetadataKeepsTagsAndFactoryPacks)
{
    writePreset ("Glitch", "Glitchy.tovo", "Glitchy");
    writePreset ("Mine", "Lead.tovo", "Lead");
    const auto metadataWith = [] (const std::string& number)
    {
        // The number stands in two places, inside the pack's entry and in an array at the very
        // end, so the reader has to get past it with the presets still to come and again before
        // the file closes.
        return R"({"packs": {"Glitch/": {"isUserPack": false, "unknown": )" + number + R"(}},
                   "presets": {"Mine/Lead.tovo": {"colourTag": "red"}}, "nextGenericThumbnailIndex": 0, "later": [)" + number + "]}";
    };

    // Too large, too large and negative, too small, and an integer with more digits than the 309
    // of the largest double.
    for (const auto* number : { "1e400", "-1e400", "1e-400", "12345678901234567890123456789012345678901234567890"
                                "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                "12345678901234567890123456789012345678901234567890123456789012345678901234567890"
                                "1234567890123456789012345678901234567890123456789012345678901234567890" })
    {
        // Cut to 12 characters, which keeps the long integer out of the failure message.
        SCOPED_TRACE (std::string (number).substr (0, 12));
        manager.reset();
        writeBytes (options().metadataFile, metadataWith (number));
        makeManager();

        ASSERT_NE (pack ("Glitch"), nullptr);
        // The entry says that Glitch is not a user pack, so the delete below must be refused and
        // its folder must stay.
        EXPECT_FALSE (pack ("Glitch")->isUserPack);
        EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::red);
        EXPECT_FALSE (manager->deletePack (*pack ("Glitch")));
        EXPECT_TRUE (presetsFolder.getChildFile ("Glitch").isDirectory());

        // An edit keeps the file's content rather than setting it aside.
        ASSERT_TRUE (manager->setPresetColourTag (*preset ("Glitch", "Glitchy"), PresetColourTag::yellow));
        // Both facts came from the file before the edit. If the edit had started from empty
        // metadata, the tag on Lead would be gone.
        EXPECT_EQ (preset ("Mine", "Lead")->colourTag, PresetColourTag::red);
        EXPECT_FALSE (pack ("Glitch")->isUserPack);
        // A file set aside for recovery would carry .unreadable- in its name; none in the settings
        // folder means that the edit was applied to the content read.
        EXPECT_EQ (settingsFolder.findChildFiles (juce::File::findFiles, false, "*.unreadable-*").size(), 0);
    }
}

TEST_F (HostileLibraryFiles, AnEditThatWouldTakeTheMetadataBeyondItsCapsIsRefusedAndLeavesTheFile)
{
    // The pack entry lies outside the filled "presets" object, so it can be changed later without
    // adding a member there.
    std::string text = R"({"packs": {"Pack/": {"isActive": false}}, "presets": {)";
    // Fills "presets" to its cap exactly. No key names Good.tovo, so tagging that preset would
    // need one member more.
    for (int i = 0; i < metadataFileLimits.maxObjectMembers; ++i)
        text += (i > 0 ? "," : "") + std::string ("\"") + std::to_string (i) + "\":{\"colourTag\":\"red\"}";
    text += "}}";
    for (const int format : { 0, 1 })
    {
        SCOPED_TRACE (format);
        manager.reset();
        presetsFormat = format;
        presetsFolder.deleteRecursively();
        // formatVarText writes the form that presetsFormat selects, so the format has to be set
        // before this line and the next.
        writeBytes (presetsFolder.getChildFile ("Pack").getChildFile ("Good.tovo"), formatVarText (juce::JSON::parse (goodJson)).toStdString());
        // The text is JSON in both rounds: it is parsed under the metadata limits, which it just
        // meets, and then written in the form under test.
        writeBytes (options().metadataFile, formatVarText (JsonReader::parse (text.data(), text.size(), metadataFileLimits)).toStdString());
        makeManager();
        ASSERT_NE (preset ("Pack", "Good"), nullptr);
        // Taken after the start and just before the edit, so any difference later comes from the
        // refused edit.
        const auto before = bytesOf (options().metadataFile);

        // The refusal has to happen before anything is written: the file must match byte for byte
        // afterwards.
        EXPECT_FALSE (manager->setPresetColourTag (*preset ("Pack", "Good"), PresetColourTag::red));
        EXPECT_EQ (manager->lastEditRefusal(), PresetManager::EditRefusal::full);
        EXPECT_TRUE (bytesOf (options().metadataFile) == before);

        // Changing what an entry holds adds nothing and still works.
        ASSERT_TRUE (manager->setPackActive (*pack ("Pack"), true));
        EXPECT_EQ (manager->lastEditRefusal(), PresetManager::EditRefusal::none);
        // A new manager reads from disk, so the check below is about the saved file and not about
        // the state left in memory.
        manager.reset();
        makeManager();
        EXPECT_TRUE (pack ("Pack")->isActive) << "the file written is one the library reads";
    }
}

TEST_F (HostileLibraryFiles, AnArchiveHoldingAHostilePresetIsRefusedAndTheRestImports)
{
    makeManager();
    // Each hostile entry sits in a pack of its own, so the test can tell the refusal of one pack
    // from that of the whole archive.
    const std::vector<std::pair<std::string, std::string>> entries {
        { "Evil/crash.tovo", singleQuoteNesting (1'000'000) },
        { "Slow/keys.tovo", objectOfKeys (300'000) },
        { "Flood/bomb.tovo", emptyObjectFlood (600'000) },
        { "Safe/a.tovo", goodJson },
    };
    juce::ZipFile::Builder builder;
    // The builder takes ownership of each stream, and the true makes the stream keep its own copy
    // of the content.
    for (const auto& [path, content] : entries)
        builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 9, path, juce::Time());
    const auto archive = root.getChildFile ("hostile.ztovo");
    {
        // The inner block closes the stream, so the archive is complete on disk before the import
        // opens it.
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    std::vector<std::string> rejected;
    PresetManager::ImportCallbacks callbacks;
    // The callback holds a reference to rejected, which therefore has to live until the message
    // loop has run below.
    callbacks.onPackRejected = [&] (const juce::String& name) { rejected.push_back (name.toStdString()); };
    // The import reports success although three of the four packs are refused.
    EXPECT_TRUE (manager->importPackArchives ({ archive }, callbacks));
    pump();

    // Sorted because the order in which packs are refused is not part of what is tested.
    std::sort (rejected.begin(), rejected.end());
    EXPECT_EQ (rejected, (Names { "Evil", "Flood", "Slow" }));
    EXPECT_EQ (pack ("Evil"), nullptr);
    EXPECT_EQ (pack ("Flood"), nullptr);
    EXPECT_EQ (pack ("Slow"), nullptr);
    ASSERT_NE (pack ("Safe"), nullptr);
    // The listed name comes from the "name" inside the preset, not from the file name a.tovo.
    EXPECT_EQ (presetNames (*pack ("Safe")), Names { "Good" });
}
