/*
 * Checks that a value written by writeFormattedVarFile comes back from parseFormattedVarFile with
 * its content and number kinds, and that what the reader cannot take comes back void. The shared
 * presetsFormat picks the form for both directions, 0 for JSON and 1 for XML, so a test sets it
 * before it writes or reads. The conversion tests also call varToXmlElement and xmlElementToVar
 * directly, which shows what the XML form holds without going through a file.
 */
#include "tests/preset_library/LibraryFixture.h"

#include "preset_library/LibraryFiles.h"

using namespace librarytest;

namespace
{
class FormattedVarFile : public LibraryFixture
{
protected:
    juce::File file() const { return root.getChildFile ("value.txt"); }

    juce::var sample() const
    {
        auto* object = new juce::DynamicObject();
        // DynamicObject is reference counted: the var owns it from here on, so the raw pointer
        // stays valid below and needs no delete.
        const juce::var value (object);
        // A letter of two UTF-8 bytes, plus quotes, angle brackets and an ampersand, which JSON or
        // XML has to escape.
        object->setProperty ("name", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xa4in \"one\" <&>")));
        object->setProperty ("count", 3);
        // The cast comes before the shift, giving 1099511627776, which does not fit an int and so
        // has to travel as int64.
        object->setProperty ("big", (juce::int64) 1 << 40);
        object->setProperty ("ratio", 0.1);
        object->setProperty ("on", true);
        object->setProperty ("nothing", juce::var());
        juce::Array<juce::var> list { 1, "two", 3.5, juce::Array<juce::var> { false } };
        object->setProperty ("list", list);
        return value;
    }
};
}

TEST_F (FormattedVarFile, RoundTripsInBothFormsWithoutByteOrderMarkAndWithCrLfLineEnds)
{
    for (const int format : { 0, 1 })
    {
        SCOPED_TRACE (format);
        presetsFormat = format;
        ASSERT_TRUE (writeFormattedVarFile (file(), sample()));

        const auto bytes = bytesOf (file());
        // Asserted first because the next line indexes into the block.
        ASSERT_GT (bytes.getSize(), 3u);
        EXPECT_NE ((unsigned char) bytes[0], 0xef) << "no byte-order mark";

        const auto text = file().loadFileAsString();
        // The sample holds no line breaks of its own. In the XML form, taking out the CR LF pairs
        // leaves a '\n' only where a line ended in LF alone, so -1 means there was none.
        if (format == 0)
            EXPECT_FALSE (text.containsChar ('\n')) << "JSON on one line";
        else
            EXPECT_EQ (text.replace ("\r\n", "").indexOfChar ('\n'), -1) << "every line ends in CR LF";

        const auto back = parseFormattedVarFile (file());
        // Two vars holding different objects are unequal even with the same content, so the
        // comparison goes through their JSON text.
        EXPECT_TRUE (juce::JSON::toString (back) == juce::JSON::toString (sample())) << juce::JSON::toString (back);
        // An int and an int64 of 3 print the same in JSON, so the text comparison cannot show a
        // changed kind.
        EXPECT_TRUE (back["count"].isInt());
    }
}

TEST_F (FormattedVarFile, StringsWithLineBreaksReadBackUnchanged)
{
    // The XML form drops text made only of blanks, as JUCE's reader did.
    struct Case { int format; juce::String text; };
    // A standard XML reader turns a literal CR LF or lone CR into LF, so those two XML rows fail
    // unless the carriage return is kept some other way.
    const Case cases[] = {
        { 0, "two\nlines" }, { 0, "old\r\nstyle" }, { 0, "lone\rreturn" }, { 0, "\n" },
        { 1, "two\nlines" }, { 1, "three\nshort\nlines\n" }, { 1, "old\r\nstyle" }, { 1, "lone\rreturn" },
    };
    for (const auto& [format, text] : cases)
    {
        presetsFormat = format;
        {
            auto* object = new juce::DynamicObject();
            const juce::var value (object);
            object->setProperty ("name", text);
            ASSERT_TRUE (writeFormattedVarFile (file(), value));
            EXPECT_EQ (parseFormattedVarFile (file())["name"].toString(), text) << format << " " << text.replace ("\r", "\\r").replace ("\n", "\\n");
        }
    }
}

TEST_F (FormattedVarFile, XmlFormKeepsNumberKindsAndAllDigits)
{
    presetsFormat = 1;

    struct Case { juce::var value; juce::String type, text; };
    // Doubles carry 17 decimals, enough for 0.1 to return as the same double, and 3.0 keeps its
    // type although it is a whole number.
    const Case cases[] = {
        { 0.1, "double", "0.10000000000000001" },
        { 3.0, "double", "3.00000000000000000" },
        { 0.5, "double", "0.50000000000000000" },
        { 7, "int", "7" },
        { (juce::int64) 7, "int64", "7" },
        { true, "bool", "true" },
    };

    for (const auto& c : cases)
    {
        const auto element = varToXmlElement (c.value, "v");
        EXPECT_EQ (element->getStringAttribute ("type"), c.type);
        EXPECT_EQ (element->getStringAttribute ("value"), c.text);

        ASSERT_TRUE (writeFormattedVarFile (file(), c.value));
        const auto back = parseFormattedVarFile (file());
        // var equality converts between number kinds, so 7 as int equals 7 as int64; these three
        // checks tell them apart.
        EXPECT_EQ (back.isInt(), c.value.isInt()) << c.text;
        EXPECT_EQ (back.isInt64(), c.value.isInt64()) << c.text;
        EXPECT_EQ (back.isDouble(), c.value.isDouble()) << c.text;
        EXPECT_TRUE (back == c.value) << c.text;
    }
}

TEST_F (FormattedVarFile, XmlReaderDropsWhatIsNotPartOfTheForm)
{
    struct Case { const char* xml; const char* json; };
    // Type names must match in case ("Int" gives null), tag names need not (ITEM counts as an
    // item). A missing or unreadable number gives 0. In an object, a property without a name or
    // without a value is left out, as is an item, so only "ok" remains; where "k" comes twice, the
    // result is 2.
    const Case cases[] = {
        { R"(<a type="bool" value="TRUE"/>)", "true" },
        { R"(<a type="bool" value="yes"/>)", "false" },
        { R"(<a type="bool"/>)", "false" },
        { R"(<a type="int"/>)", "0" },
        { R"(<a type="int64" value="abc"/>)", "0" },
        { R"(<a type="Int" value="3"/>)", "null" },
        { R"(<a value="3"/>)", "null" },
        { R"(<a type="string">x<b>y</b></a>)", R"("xy")" },
        { R"(<a type="object"><property><value type="int" value="1"/></property><property name=""><value type="int" value="2"/></property><property name="k"/><property name="ok"><value type="int" value="3"/></property><item type="int" value="4"/></a>)", R"({"ok": 3})" },
        { R"(<a type="object"><PROPERTY name="k"><other type="int" value="9"/><VALUE type="int" value="1"/></PROPERTY><property name="k"><value type="int" value="2"/></property></a>)", R"({"k": 2})" },
        { R"(<a type="array"><item type="int" value="1"/><property name="x"><value type="int" value="2"/></property><ITEM type="int" value="3"/></a>)", "[1, 3]" },
    };

    for (const auto& c : cases)
    {
        const auto element = juce::parseXML (c.xml);
        ASSERT_NE (element, nullptr) << c.xml;
        // Void prints as null, so rows expecting null compare like the others.
        EXPECT_EQ (juce::JSON::toString (xmlElementToVar (*element), true), juce::JSON::toString (juce::JSON::fromString (c.json), true)) << c.xml;
    }
}

TEST_F (FormattedVarFile, AFileInTheOtherFormOrNotAFileReadsAsVoid)
{
    presetsFormat = 0;
    ASSERT_TRUE (writeFormattedVarFile (file(), sample()));
    presetsFormat = 1;
    EXPECT_TRUE (parseFormattedVarFile (file()).isVoid());

    // The same value again, now in XML, for the opposite mismatch.
    ASSERT_TRUE (writeFormattedVarFile (file(), sample()));
    presetsFormat = 0;
    EXPECT_TRUE (parseFormattedVarFile (file()).isVoid());

    for (const int format : { 0, 1 })
    {
        presetsFormat = format;
        EXPECT_TRUE (parseFormattedVarFile (root.getChildFile ("missing")).isVoid());
        EXPECT_TRUE (parseFormattedVarFile (root).isVoid());
    }
}

TEST_F (FormattedVarFile, NestingDeepEnoughToExhaustTheStackReadsAsVoid)
{
    const int deep = 100000;
    // The brackets balance, so this is valid JSON and only its depth gives a reason to refuse it.
    const juce::String brackets = juce::String::repeatedString ("[", deep) + juce::String::repeatedString ("]", deep);
    const auto elements = juce::String::repeatedString ("<item type=\"array\">", deep);

    struct Case { int format; juce::String text; };
    const Case cases[] = {
        { 0, brackets },
        { 1, "<a type=\"array\">" + elements },
    };

    for (const auto& c : cases)
    {
        presetsFormat = c.format;
        ASSERT_TRUE (file().replaceWithText (c.text));
        EXPECT_TRUE (parseFormattedVarFile (file()).isVoid()) << c.format;
    }

    // Our own deepest files stay well inside the limits in both forms.
    juce::var nested = 1;
    // Each turn wraps the previous value, leaving 1 inside 20 objects. The XML form spends a
    // property and a value element on each object, so it nests about twice as deep as the JSON.
    for (int i = 0; i < 20; ++i)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("child", nested);
        nested = juce::var (object);
    }
    for (const int format : { 0, 1 })
    {
        presetsFormat = format;
        ASSERT_TRUE (writeFormattedVarFile (file(), nested));
        EXPECT_FALSE (parseFormattedVarFile (file()).isVoid()) << format;
    }
}
