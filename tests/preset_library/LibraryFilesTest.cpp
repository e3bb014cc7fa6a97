/*
 * Checks the helpers that turn preset and pack names into file names, compare and look up names,
 * read values out of JSON and convert line ends, and then how a library scan treats odd directory
 * entries. Most tests walk a table of inputs and expected results through free functions, so they
 * create nothing on disk. The scan test is the exception: it uses the fixture to write real files
 * first and makes the manager afterwards, because the scan under test runs while the manager is
 * being made.
 */
#include "tests/preset_library/LibraryFixture.h"

#include "preset_library/LibraryFiles.h"
#include "preset_library/PresetLibraryHelpers.h"

#include <sys/stat.h>

using namespace librarytest;

namespace
{
class LibraryFiles : public LibraryFixture {};

// One character that takes two bytes in UTF-8, so a limit counted in bytes and one counted in
// characters give different results.
const juce::String eAcute (juce::CharPointer_UTF8 ("\xc3\xa9"));
}

TEST (PresetLibraryNames, SanitisedNamesAreSingleHarmlessFileNames)
{
    struct Case { juce::String name, expected; };
    // The last two rows pin the length limit in bytes: 100 of the two-byte characters make 200
    // bytes and stay, while "a" plus 99 of them makes 199, since one more would give 201. The cut
    // falls between characters, so no half character is left at the end. Of the names made of
    // dots, just the two that mean a folder are replaced.
    const Case cases[] = {
        { "  Lead / One?  ", "Lead _ One_" },
        { "   ", "Untitled" },
        { "::", "__" },
        { "a\\b*c\"d<e>f|g", "a_b_c_d_e_f_g" },
        { ".", "Untitled" },
        { "..", "Untitled" },
        { " .. ", "Untitled" },
        { "...", "..." },
        { "~", "_" },
        { "~root", "_root" },
        { "~x", "_x" },
        { "a~b", "a~b" },
        { "\t\n", "Untitled" },
        { "a\tb\nc", "a_b_c" },
        { juce::String ("x") + juce::String::charToString (0x7f), "x_" },
        { juce::String::repeatedString (eAcute, 300), juce::String::repeatedString (eAcute, 100) },
        { "a" + juce::String::repeatedString (eAcute, 300), "a" + juce::String::repeatedString (eAcute, 99) },
    };

    for (const auto& c : cases)
    {
        const auto result = sanitiseFileName (c.name);
        EXPECT_EQ (result, c.expected) << c.name;
        EXPECT_LE (result.getNumBytesAsUTF8(), (size_t) maxFileNameBytes);
        // A sanitised name has to pass childFile too: a refused name would give an empty File,
        // whose parent is not the library folder.
        const auto child = childFile (juce::File ("/library"), result);
        EXPECT_EQ (child.getParentDirectory(), juce::File ("/library")) << c.name;
    }
}

TEST (PresetLibraryNames, ChildFilesNeverLeaveTheirFolder)
{
    const juce::File folder ("/library/pack");
    struct Case { const char* name; bool accepted; };
    // Unlike sanitiseFileName, childFile repairs nothing: a name that is not a plain child gives
    // an empty File. A tilde is refused at the start, where JUCE reads it as a home folder, but
    // "x~" passes.
    const Case cases[] = {
        { "Lead.tovo", true }, { "~x.tovo", false }, { "~", false }, { "..", false }, { ".", false },
        { "", false }, { "a/b", false }, { "a\\b", false }, { ".hidden.tovo", true }, { "x~", true },
    };

    for (const auto& c : cases)
    {
        const auto child = childFile (folder, c.name);
        if (c.accepted)
            EXPECT_EQ (child.getFullPathName(), "/library/pack/" + juce::String (c.name));
        else
            EXPECT_EQ (child, juce::File()) << c.name;
    }
}

TEST (PresetLibraryHelpers, ReadStringPropertyAndColourWords)
{
    const auto object = juce::JSON::parse (R"({"one": 1, "empty": "", "nothing": null, "text": "abc"})");
    struct Case { juce::var value; const char* key; juce::String expected; };
    // A missing key, a null and a value that is not an object give the fallback. An empty string
    // is a real value and comes back as it is.
    const Case cases[] = {
        { juce::var ("not an object"), "one", "fallback" },
        { juce::JSON::parse ("[1]"), "one", "fallback" },
        { object, "missing", "fallback" },
        { object, "nothing", "fallback" },
        { object, "one", "1" },
        { object, "empty", "" },
        { object, "text", "abc" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readStringProperty (c.value, c.key, "fallback"), c.expected) << c.key;

    EXPECT_EQ (colourTagFromString ("  YeLLow "), PresetColourTag::yellow);
    EXPECT_EQ (colourTagFromString ("Orange"), PresetColourTag::orange);
    EXPECT_EQ (colourTagFromString ("red"), PresetColourTag::red);
    EXPECT_EQ (colourTagFromString ("purple"), PresetColourTag::grey);
    EXPECT_EQ (colourTagFromString (""), PresetColourTag::grey);
    EXPECT_EQ (toString (PresetColourTag::red), "red");
    EXPECT_EQ (toString (PresetColourTag::grey), "grey");
    // A cast can make values outside the enumeration, so both ends are tried: they are named grey,
    // as unknown words are read as grey.
    EXPECT_EQ (toString ((PresetColourTag) 7), "grey");
    EXPECT_EQ (toString ((PresetColourTag) -1), "grey");

    // Case and spaces at the ends do not count, and the result is a position in the list, here 1
    // for the second name.
    EXPECT_EQ (indexOfPackNameIgnoreCase ({ "Glitch", " harmonic " }, "HARMONIC "), 1);
    EXPECT_EQ (indexOfPackNameIgnoreCase ({ "Glitch" }, "Glitches"), -1);

    juce::var array = juce::JSON::parse ("[1, 2]");
    ensureChildObject (array, "packs");
    EXPECT_NE (array.getDynamicObject(), nullptr) << "an array is not an object";
    EXPECT_NE (array["packs"].getDynamicObject(), nullptr);
}

TEST (PresetLibraryNames, NamesCompareAsAPersonReadsThem)
{
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        { "Pack 2", "Pack 10", -1 },
        { "pack 2", "PACK 10", -1 },
        { "Pack 10", "Pack 9b", 1 },
        { "Pack", "Pack 1", -1 },
        { "Take 007", "Take 7", -1 },         // equal numbers: the plain text decides
        { "Take 007", "Take 8", -1 },
        { "alpha", "Beta", -1 },
        { "Drums", "drums", 0 },              // equal but for case, as compareIgnoreCase has it
        { "v1.10", "v1.9", 1 },
        { "99999999999999999999", "100000000000000000000", -1 },
        { "", "0", -1 },
        { "same", "same", 0 },
    };
    for (const auto& c : cases)
    {
        const int forward = compareNamesNaturally (c.a, c.b);
        const int backward = compareNamesNaturally (c.b, c.a);
        // The comparison may return any number, so it is reduced to its sign: -5 becomes 0 - 1 =
        // -1. Swapping the names has to swap that sign.
        EXPECT_EQ ((forward > 0) - (forward < 0), c.sign) << c.a << " / " << c.b;
        EXPECT_EQ ((backward > 0) - (backward < 0), -c.sign) << c.b << " / " << c.a;
    }

    // Sorting with it needs a strict weak order: transitive over awkward names too.
    std::vector<juce::String> names { "a 1", "a1", "a  1", "a-1", "A01", "a 10", " a2", "a\t2", "a_", "a[", "10", "9", "", "x", "X 0", "x00" };
    // 16 names give 4096 triples, few enough to try them all.
    for (const auto& x : names)
        for (const auto& y : names)
            for (const auto& z : names)
                if (compareNamesNaturally (x, y) < 0 && compareNamesNaturally (y, z) < 0)
                    EXPECT_LT (compareNamesNaturally (x, z), 0) << x << " < " << y << " < " << z;
}

TEST_F (LibraryFiles, TheScanNeitherBlocksOnFifosNorReadsDevicesNorListsTemporaryFiles)
{
    writePreset ("Pack", "Good.tovo", "Good");
    const auto packFolder = presetsFolder.getChildFile ("Pack");
    // Opening a FIFO for reading waits until somebody opens it for writing, which nobody does
    // here, so a scan that opened it would hang the test. The device linked below would be read
    // without end.
    ASSERT_EQ (::mkfifo (packFolder.getChildFile ("x.tovo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (packFolder.getChildFile ("zero.tovo"), true));
    // What an interrupted save leaves behind.
    ASSERT_TRUE (packFolder.getChildFile (".Good.tovo.part-0123456789abcdef").replaceWithText (
        R"({"name":"Leftover","plugin":"TestPlug","state":{}})"));

    makeManager();
    ASSERT_NE (pack ("Pack"), nullptr);
    EXPECT_EQ (presetNames (*pack ("Pack")), std::vector<std::string> { "Good" });
}

TEST (PresetLibraryText, LineEndsBecomeCrLfOnce)
{
    struct Case { const char* text; const char* expected; };
    // A line feed that already follows a carriage return is left alone, so converting twice
    // changes nothing more. A carriage return on its own is not a line end here.
    const Case cases[] = {
        { "a\nb", "a\r\nb" }, { "a\r\nb", "a\r\nb" }, { "a\rb", "a\rb" }, { "\n\n", "\r\n\r\n" }, { "", "" }, { "x\n", "x\r\n" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (withCrLfLineEnds (c.text), juce::String (c.expected)) << c.text;
}
