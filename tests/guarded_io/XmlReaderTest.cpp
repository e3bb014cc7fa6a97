/*
 * Compares XmlReader with JUCE's parser on text that JUCE's writer produced, then pins down the
 * syntax it takes, the input it refuses and how it repairs bytes that are not UTF-8. A refusal is
 * a null pointer, which is why the accepting tests check for null before they look at the tree. A
 * short test of Crc32 at the end covers whole, split and empty input.
 */
#include <gtest/gtest.h>

#include "guarded_io/Crc32.h"
#include "guarded_io/XmlReader.h"

#include <string>

namespace
{
// Passes the string's own size, so a zero byte inside the text reaches the parser instead of
// ending it. The caller owns the returned tree.
std::unique_ptr<juce::XmlElement> read (const std::string& text, const XmlReader::Limits& limits = XmlReader::defaultLimits)
{
    return XmlReader::parse (text.data(), text.size(), limits);
}

std::string repeated (const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}
}

TEST (XmlReader, ReadsWhatJucesWriterWritesAsJucesOwnParserDoes)
{
    juce::XmlElement root ("plainPresetManager");
    root.setAttribute ("type", "object");
    auto* property = root.createNewChildElement ("property");
    property->setAttribute ("name", juce::CharPointer_UTF8 ("n\xc3\xa4me \"<&>'"));
    auto* value = property->createNewChildElement ("value");
    value->setAttribute ("type", "string");
    // Holds characters of three and four UTF-8 bytes, besides the two-byte one in the attribute
    // above, and a line feed, a tab and markup characters that the writer has to escape.
    value->addTextElement (juce::CharPointer_UTF8 ("line one\nline two\ttab & <tag> \xe2\x82\xac \xf0\x9f\x8e\xb5"));
    root.createNewChildElement ("empty")->setAttribute ("v", "");
    root.addTextElement ("  ");

    // Both layouts are read, since the white space a writer puts between elements must not change
    // the tree.
    for (const auto& text : { root.toString(), root.toString (juce::XmlElement::TextFormat().singleLine()) })
    {
        const auto ours = XmlReader::parse (text);
        const auto juces = juce::XmlDocument::parse (text);
        ASSERT_NE (ours, nullptr);
        ASSERT_NE (juces, nullptr);
        // Passing false makes the order of attributes count as well.
        EXPECT_TRUE (ours->isEquivalentTo (juces.get(), false)) << ours->toString() << "\n" << juces->toString();
    }
}

TEST (XmlReader, ReadsTheSubsetItTakes)
{
    // Unlike JUCE's parser, which turns a carriage return into a line feed, text reads back as
    // the writer wrote it.
    EXPECT_EQ (read ("<a>old\r\nstyle\rlone</a>")->getAllSubText(), "old\r\nstyle\rlone");

    // Starts with a UTF-8 byte order mark. &#65; and &#x42; are A and B in decimal and hex, so y
    // reads "AB<".
    const auto element = read ("\xef\xbb\xbf<?xml version=\"1.0\"?>\n<!-- before --><a x='1' y = \"&#65;&#x42;&lt;\">"
                               "t<!-- inside -->ext<![CDATA[<raw & text>]]><b/><c></c>  </a><!-- after -->\n");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getTagName(), "a");
    EXPECT_EQ (element->getStringAttribute ("x"), "1");
    EXPECT_EQ (element->getStringAttribute ("y"), "AB<");
    // The comment inside the text leaves no gap: "t" and "ext" join, and the CDATA content follows
    // with its markup characters untouched.
    EXPECT_EQ (element->getAllSubText(), "text<raw & text>");
    EXPECT_EQ (element->getNumChildElements(), 3) << "one text and two elements; white space alone is dropped";
    EXPECT_NE (element->getChildByName ("b"), nullptr);
}

TEST (XmlReader, RefusesWhatIsNotInItsSubsetOrBreaksALimit)
{
    // As the cases below show, these are 1000 bytes, a depth of 4, 10 elements, 2 attributes on
    // one element and 3 different attribute names in the document.
    const XmlReader::Limits small { 1000, 4, 10, 2, 3 };
    struct Case { const char* what; std::string text; XmlReader::Limits limits; };
    // The zero byte case gives its length, 10, because a plain literal would end at the zero. "Too
    // large" is 1000 characters plus 7 of tags, or 1007 bytes. The attribute name case has one
    // attribute on each element, so only the fourth new name, s, goes over.
    const Case cases[] = {
        { "empty", "", XmlReader::defaultLimits },
        { "text only", "hello", XmlReader::defaultLimits },
        { "a DOCTYPE", "<!DOCTYPE a><a/>", XmlReader::defaultLimits },
        { "a DOCTYPE hiding elements", "<!DOCTYPE <x> <q v=\" >>" + repeated ("<a>", 200'000), XmlReader::defaultLimits },
        { "an entity that refers to itself", "<!DOCTYPE a [<!ENTITY e \"&e;\">]><a>&e;</a>", XmlReader::defaultLimits },
        { "an unknown entity", "<a>&e;</a>", XmlReader::defaultLimits },
        { "a reference to nothing", "<a>&#0;</a>", XmlReader::defaultLimits },
        { "a reference to a surrogate", "<a>&#xd800;</a>", XmlReader::defaultLimits },
        { "a reference beyond Unicode", "<a>&#x110000;</a>", XmlReader::defaultLimits },
        { "an unended reference", "<a>&amp</a>", XmlReader::defaultLimits },
        { "a processing instruction inside", "<a><?x?>b</a>", XmlReader::defaultLimits },
        { "a processing instruction after the root", "<a/><?x?>", XmlReader::defaultLimits },
        { "a second declaration", "<?xml version=\"1.0\"?><?xml version=\"1.0\"?><a/>", XmlReader::defaultLimits },
        { "a zero byte", std::string ("<a>x\0y</a>", 10), XmlReader::defaultLimits },
        { "mismatched tags", "<a><b></a></b>", XmlReader::defaultLimits },
        { "unclosed", "<a><b>", XmlReader::defaultLimits },
        { "a second root", "<a/><b/>", XmlReader::defaultLimits },
        { "text after the root", "<a/>x", XmlReader::defaultLimits },
        { "an unquoted attribute", "<a x=1/>", XmlReader::defaultLimits },
        { "a repeated attribute", "<a x='1' x='2'/>", XmlReader::defaultLimits },
        { "a '<' in an attribute", "<a x='<'/>", XmlReader::defaultLimits },
        { "an unended comment", "<a><!-- x</a>", XmlReader::defaultLimits },
        { "an unended CDATA section", "<a><![CDATA[x</a>", XmlReader::defaultLimits },
        { "a million nested elements", repeated ("<a>", 1'000'000), XmlReader::defaultLimits },
        { "too deep", "<a><a><a><a><a/></a></a></a></a>" + std::string(), { 1000, 3, 100, 2, 3 } },
        { "too many elements", "<a>" + repeated ("<b/>", 10) + "</a>", small },
        { "too many attributes", "<a x='1' y='2' z='3'/>", small },
        { "too many attribute names", "<a><b p='1'/><b q='1'/><b r='1'/><b s='1'/></a>", small },
        { "too large", "<a>" + std::string (1000, 'x') + "</a>", small },
    };
    for (const auto& c : cases)
        EXPECT_EQ (read (c.text, c.limits), nullptr) << c.what;

    // The root counts as depth 0, so a limit of 3 allows four nested elements; the "too deep" case
    // has five.
    EXPECT_NE (read ("<a><a><a><a/></a></a></a>", { 1000, 3, 100, 2, 3 }), nullptr) << "as deep as the limit";
    // The root counts too: nine children make ten elements, and the ten in the refused case make
    // eleven.
    EXPECT_NE (read ("<a>" + repeated ("<b/>", 9) + "</a>", small), nullptr) << "as many elements as the limit";
}

TEST (XmlReader, BytesThatAreNoUtf8BecomeReplacementCharacters)
{
    // 0xff occurs nowhere in UTF-8, and c0 af is an overlong form of '/', which must not be read
    // as one. Each bad byte gives its own replacement character, so two stand between b and c. The
    // literal is split because "\xafc" would take the c as another hex digit.
    const auto element = read ("<a x='\xff'>b\xc0\xaf" "c</a>");
    ASSERT_NE (element, nullptr);
    const auto replacement = juce::String::charToString (0xfffd);
    EXPECT_EQ (element->getStringAttribute ("x"), replacement);
    EXPECT_EQ (element->getAllSubText(), "b" + replacement + replacement + "c");
}

TEST (Crc32, MatchesTheStandardCheckValueInOneGoAndInPieces)
{
    const char* text = "123456789";
    EXPECT_EQ (Crc32::of (text, 9), 0xcbf43926u);
    // A finished checksum can be passed back in to continue: "1234" first, then "56789", with no
    // separate closing step.
    EXPECT_EQ (Crc32::update (Crc32::of (text, 4), text + 4, 5), 0xcbf43926u);
    // No bytes give 0.
    EXPECT_EQ (Crc32::of (text, 0), 0u);
}
