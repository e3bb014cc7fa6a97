/*
 * Tests the JSON reader, its header variant, the UTF-8 repair before them and the capped text file
 * read. Most tests run a table of short texts through a reader and compare the value, its type or
 * the refusal, which shows as a void var. Accepted values are compared by writing them out as
 * JSON, so nested content and the order of members count too. The limits on length, depth, members
 * and names are tried from both sides, with a small set of limits that keeps the texts short.
 */
#include <gtest/gtest.h>

#include "guarded_io/JsonReader.h"
#include "guarded_io/JsonHeaderReader.h"
#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "guarded_io/Utf8Text.h"
#include "core/VeskUtils.h"

#include <string>

#include <sys/stat.h>

namespace
{
// Passes the length along with the bytes, so texts with a zero byte inside reach the reader whole.
juce::var read (const std::string& bytes, const JsonReader::Limits& limits = JsonReader::defaultLimits)
{
    return JsonReader::parse (bytes.data(), bytes.size(), limits);
}

std::string repeated (const std::string& piece, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += piece;
    return result;
}

// A count of 2 gives {"k0":0,"k1":1}. All names differ, so each one counts as a member of its own.
std::string objectWithMembers (int count)
{
    std::string text = "{";
    for (int i = 0; i < count; ++i)
        text += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":" + std::to_string (i);
    return text + "}";
}

// The plain juce::String constructor is meant for ASCII, so expected texts with higher bytes have
// to go through fromUTF8.
juce::String utf8 (const char* bytes) { return juce::String::fromUTF8 (bytes); }

// Three levels, two members an object, three names a text, 64 bytes.
const JsonReader::Limits tight { 64, 3, 2, 3 };

// {"a": [{}, {}, ...]} with that many empty objects: a few bytes each, an allocation each.
std::string emptyObjectFlood (int count)
{
    // The first object is part of the opening text, so the loop starts at 1 and can put a comma
    // before each further one. A count of 3 gives {"a":[{},{},{}]}.
    std::string text = R"({"a":[{})";
    for (int i = 1; i < count; ++i)
        text += ",{}";
    return text + "]}";
}

struct LimitCase
{
    const char* what;
    std::string text;
    JsonReader::Limits limits = JsonReader::defaultLimits;
};
}

TEST (JsonReader, ReadsWhatThePluginWritesAsJucesOwnParserDoes)
{
    GranularEffectAudioProcessor processor;
    // Real output of the processor and the built-in modes, so a format the plugin writes but the
    // reader refuses shows up here.
    juce::StringArray texts { processor.getPresetStateAsString(), processor.getModeStateAsString(),
                              processor.getGraphStateAsString() };
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            texts.add (entry.data);

    for (const auto& text : texts)
    {
        const auto ours = VeskUtils::parseJson (text);
        // Checked first, because two readers that both failed would otherwise compare as equal.
        ASSERT_TRUE (ours.isObject()) << text.substring (0, 80);
        EXPECT_EQ (juce::JSON::toString (ours, true, 15), juce::JSON::toString (juce::JSON::parse (text), true, 15));
    }
}

TEST (JsonReader, ReadsValuesWithTheirTypes)
{
    struct Case { std::string text; juce::var expected; };
    const Case cases[] = {
        { "[0]", 0 },
        { "[-0]", 0 },
        { "[2147483647]", 2147483647 },
        { "[2147483648]", (juce::int64) 2147483648LL },
        { "[-9223372036854775808]", std::numeric_limits<juce::int64>::min() },
        // Beyond 64 bits: a double, never a wrapped integer.
        { "[99999999999999999999]", 1.0e20 },
        { "[1.5e3]", 1500.0 },
        { "[-2.5E-2]", -0.025 },
        { "[true]", true },
        { "[null]", juce::var() },
        { R"(["\a\b\f\n\r\t\"\\\/"])", juce::String ("\a\b\f\n\r\t\"\\/") },
        { R"(["\u00e9\ud83d\ude00"])", utf8 ("\xc3\xa9\xf0\x9f\x98\x80") },
        // A surrogate without its partner, and bytes that are no UTF-8, become U+FFFD.
        { R"(["\ud83dx"])", utf8 ("\xef\xbf\xbdx") },
        { R"(["\ude00"])", utf8 ("\xef\xbf\xbd") },
        { "[\"a\xdb" "b\"]", utf8 ("a\xef\xbf\xbd" "b") },
        { "[\"\xf0\x9f\"]", utf8 ("\xef\xbf\xbd\xef\xbf\xbd") },
        { "[\"\xc0\xaf\"]", utf8 ("\xef\xbf\xbd\xef\xbf\xbd") },
        { "\xef\xbb\xbf[1]\r\n", 1 },
    };

    for (const auto& c : cases)
    {
        const auto result = read (c.text);
        ASSERT_TRUE (result.isArray()) << c.text;
        // The values sit in an array because the reader refuses a plain value at the top.
        const auto& value = result[0];
        // The written text cannot tell an int from an int64, or show which one a number was read
        // as. 2147483647 must stay an int, and one more must become an int64.
        EXPECT_TRUE (value.hasSameTypeAs (c.expected)) << c.text;
        EXPECT_EQ (juce::JSON::toString (value, true, 17), juce::JSON::toString (c.expected, true, 17)) << c.text;
    }
}

TEST (JsonReader, ANumberBeyondTheDoublesReadsAsTheNearestFiniteOneAndKeepsTheText)
{
    constexpr auto largest = std::numeric_limits<double>::max();
    // In the last row 10^400 is beyond a double, but the exponent brings it back to 10^300. A
    // reader that clamps the digits before it applies the exponent would get this wrong.
    const struct { const char* what; std::string number; double expected; } cases[] = {
        { "a huge exponent", "1e400", largest },
        { "a huge negative", "-1e400", -largest },
        { "an exponent beyond the integers", "1E+4294967296", largest },
        { "400 digits", "1" + std::string (399, '7'), largest },
        { "400 digits, negative", "-9" + std::string (399, '0') + ".5", -largest },
        { "a tiny exponent", "1e-400", 0.0 },
        { "a tiny negative", "-1e-400", -0.0 },
        { "400 zeros after the point", "0." + std::string (400, '0') + "1", 0.0 },
        { "a long mantissa the exponent brings back", "1" + std::string (400, '0') + "e-100", 1e300 },
    };

    for (const auto& c : cases)
    {
        // The number stands between two other members, so the checks show that reading goes on
        // correctly after it.
        const auto text = R"({"tags": {"a": "red"}, "unknown": [)" + c.number + R"(], "b": true})";
        const auto result = read (text);
        ASSERT_TRUE (result.isObject()) << c.what;
        EXPECT_EQ (result["tags"]["a"], "red") << c.what;
        EXPECT_TRUE ((bool) result["b"]) << c.what;
        const auto& number = result["unknown"][0];
        ASSERT_TRUE (number.isDouble()) << c.what;
        EXPECT_EQ ((double) number, c.expected) << c.what;
        // 0.0 and -0.0 compare as equal, so the sign needs a check of its own.
        EXPECT_EQ (std::signbit ((double) number), std::signbit (c.expected)) << c.what;

        // Only "tags" is opened, so here the number is in a part that the header leaves out. It
        // must not make the header fail either.
        const auto header = JsonHeaderReader::parse (text.data(), text.size(), { "tags" });
        EXPECT_EQ (header["tags"]["a"], "red") << c.what << ", in a header";
    }
}

TEST (JsonReader, NumbersAreClampedBeforeTheyAreConverted)
{
    const auto values = read ("[1e300, -1e300, 2.9, -2.9, 7, \"3\", true, null]");
    ASSERT_TRUE (values.isArray());
    // Converting 1e300 straight to an int is undefined in C++, so it has to be clamped first, here
    // to 10. Within the range the fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2.
    // Texts, booleans and null give no number at all, not 0.
    const struct { int index; std::optional<int> asInt; std::optional<float> asFloat; } cases[] = {
        { 0, 10, std::numeric_limits<float>::max() },
        { 1, -10, -std::numeric_limits<float>::max() },
        { 2, 2, 2.9f },
        { 3, -2, -2.9f },
        { 4, 7, 7.0f },
        { 5, std::nullopt, std::nullopt }, // text is no number
        { 6, std::nullopt, std::nullopt },
        { 7, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (JsonReader::clampedNumber (values[c.index], -10, 10), c.asInt) << c.index;
        EXPECT_EQ (JsonReader::finiteFloat (values[c.index]), c.asFloat) << c.index;
    }
}

TEST (JsonReader, RefusesWhatIsNoJsonOrBreaksALimit)
{
    // With the tight limits, four levels exceed 3, three members exceed 2, and four different
    // names exceed 3. The long array has 1 + 80 + 2 = 83 bytes against 64. The rows without limits
    // of their own run with the defaults.
    const LimitCase cases[] = {
        { "empty", "" },
        { "a lone byte that announces more", "\xdb" },
        { "a cut sequence after a whole text", "{}\xf0" },
        { "text after the value", "{} {}" },
        { "a plain value at the top", "1" },
        { "single quotes", R"({"a":'x'})" },
        { "single quotes hiding nesting",
          R"({"a":'"',"b":)" + repeated ("[", 70) + repeated ("]", 70) + "}" },
        { "a sign without digits", "[-x]" },
        { "a leading zero", "[01]" },
        { "a point without digits", "[1.]" },
        { "a fraction without its integer", "[.5]" },
        { "an exponent without digits", "[1e]" },
        { "a plus sign", "[+1]" },
        { "space after the sign", "[- 1]" },
        { "NaN", "[NaN]" },
        { "a zero character", R"(["\u0000"])" },
        { "an unknown escape", R"(["\q"])" },
        { "a short unicode escape", R"(["\u12"])" },
        { "an unterminated string", "[\"abc" },
        { "a member without a colon", R"({"a" 1})" },
        { "a trailing comma", "[1,]" },
        { "an unclosed object", R"({"a":1)" },
        { "a misspelt word", "[tru]" },
        { "65 levels", repeated ("[", 65) + repeated ("]", 65) },
        { "deeper than allowed", "[[[[]]]]", tight },
        { "more members than allowed", R"({"a":1,"b":2,"c":3})", tight },
        { "more names than allowed", R"([{"a":1},{"b":2},{"c":3},{"d":4}])", tight },
        { "longer than allowed", "[" + repeated ("1,", 40) + "1]", tight },
        { "an object of 100000 members", objectWithMembers (100000) },
        { "600,000 empty objects", emptyObjectFlood (600000) },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (read (c.text, c.limits).isVoid()) << c.what;
}

TEST (JsonReader, AcceptsTextsUpToEachLimit)
{
    // Counterparts of the refused texts. A repeated name is counted once, both among the members
    // of an object and among the names of the text, so "a" twice still fits. Thirty repeats give 1
    // + 60 + 2 = 63 bytes. The last text is 11 bytes long, and what follows its zero byte is
    // ignored instead of refused.
    const LimitCase cases[] = {
        { "64 levels", repeated ("[", 64) + repeated ("]", 64) },
        { "as deep as allowed", "[[[]]]", tight },
        { "as many members as allowed, a name repeated", R"({"a":1,"b":2,"a":3})", tight },
        { "as many names as allowed", R"([{"a":1},{"b":2},{"c":3},{"a":4}])", tight },
        { "the whole length allowed", "[" + repeated ("1,", 30) + "1]", tight },
        { "an object of 256 members", objectWithMembers (256) },
        { "a zero byte ends the text", std::string ("[1]\0garbage", 11) },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (read (c.text, c.limits).isVoid()) << c.what;

    // A repeated name keeps its first place and takes the last value.
    const auto repeatedName = read (R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ (repeatedName.getDynamicObject()->getProperties().getName (0).toString(), "a");
    EXPECT_EQ ((int) repeatedName["a"], 3);
}

TEST (JsonReader, AHeaderHoldsTheScalarsOfTheTopAndOfTheOpenedObjectsOnly)
{
    // "list" and "other" are not opened, so they are missing from the header. "state" is opened
    // one level only: it keeps pluginName and k but loses deep and arr. "opened list" is named,
    // but as an array it is left out all the same.
    const std::string text = R"({"name": "Lead", "n": 1.5, "on": true, "none": null, "list": [1, {"a": 2}],
                                 "other": {"x": 1}, "state": {"pluginName": "P", "deep": {"y": 2}, "arr": [3], "k": 4},
                                 "opened list": [5]})";
    const auto header = JsonHeaderReader::parse (text.data(), text.size(), { "state", "opened list" });
    const auto expected = read (R"({"name": "Lead", "n": 1.5, "on": true, "none": null, "state": {"pluginName": "P", "k": 4}})");
    EXPECT_EQ (juce::JSON::toString (header, true), juce::JSON::toString (expected, true));
}

TEST (JsonReader, AHeaderChecksAndCountsWhatItLeavesOut)
{
    const auto header = [] (const std::string& text, const JsonReader::Limits& limits = JsonReader::defaultLimits)
    {
        return JsonHeaderReader::parse (text.data(), text.size(), { "state" }, limits);
    };

    // What a header leaves out is still read as strictly as the rest: broken text, depth and the
    // number of objects count there too.
    const LimitCase refused[] = {
        { "broken text in a left-out object", R"({"name": "a", "state": {"x": [1,]}})" },
        { "an unclosed left-out array", R"({"name": "a", "list": [1, 2)" },
        { "a bad escape in a left-out string", R"({"list": ["\q"], "name": "a"})" },
        { "65 levels left out", R"({"list": )" + repeated ("[", 65) + repeated ("]", 65) + "}" },
        { "600,000 empty objects left out", emptyObjectFlood (600000) },
        { "an array at the top", "[1]" },
        { "text after the object", R"({"name": "a"} x)" },
    };
    for (const auto& c : refused)
        EXPECT_TRUE (header (c.text, c.limits).isVoid()) << c.what;

    EXPECT_EQ (header (emptyObjectFlood (100000))["a"], juce::var()) << "a flood under the cap is left out";
    // The missing member above reads as void, as it would from a failed parse. Only this check
    // shows that the header was really read.
    EXPECT_TRUE (header (emptyObjectFlood (100000)).isObject());
}

TEST (JsonReader, AHeaderReadUntilAMemberStopsThereAndNeedsNothingAfterIt)
{
    const auto until = [] (const std::string& text) { return JsonHeaderReader::parseUntil (text.data(), text.size(), "state"); };

    // "list" comes before the stop, so it must be whole even though the header drops it. The state
    // breaks off in the middle of an object.
    const auto header = until (R"({"name": "Lead", "plugin": "P", "list": [1, {"a": 2}], "state": {"a": [{}, {)");
    EXPECT_EQ (juce::JSON::toString (header, true), juce::JSON::toString (read (R"({"name": "Lead", "plugin": "P"})"), true))
        << "the text after the name is cut off mid-way and is no JSON";
    // The text ends right after the name, without even a colon, so the name alone is enough to
    // stop.
    EXPECT_EQ (until (R"({"plugin": "P", "state")")["plugin"], "P");
    EXPECT_EQ (until (R"({"plugin": "P", "deep": {"state": 1}, "state": 2})")["plugin"], "P") << "only a top-level member stops it";

    // If the member is never reached, nothing is returned, not even the members read before. A
    // caller can thus tell a complete header from one that was cut off.
    const LimitCase refused[] = {
        { "no such member", R"({"name": "a", "plugin": "P"})" },
        { "cut off before it", R"({"name": "a", "plu)" },
        { "broken text before it", R"({"name": "a", "list": [1,], "state": {}})" },
        { "the name only in a nested object", R"({"deep": {"state": 1}})" },
        { "an array at the top", R"([{"state": 1}])" },
        { "65 levels before it", R"({"list": )" + repeated ("[", 65) + repeated ("]", 65) + R"(, "state": 1})" },
    };
    for (const auto& c : refused)
        EXPECT_TRUE (until (c.text).isVoid()) << c.what;
}

TEST (Utf8Text, ReplacesEveryByteThatStartsNoSequence)
{
    struct Case { std::string bytes; const char* expected; };
    // A sequence that is well formed in its bits but not allowed is replaced byte by byte: three
    // marks for the surrogate, four for the value beyond the range. A zero byte ends the text, so
    // "cd" is dropped.
    const Case cases[] = {
        { "plain", "plain" },
        { "\xc3\xa9", "\xc3\xa9" },
        { "\xdb", "\xef\xbf\xbd" },
        { "a\x80" "b", "a\xef\xbf\xbd" "b" },
        { "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // a surrogate
        { "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd" }, // beyond U+10FFFF
        { std::string ("ab\0cd", 5), "ab" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Utf8Text::fromBytes (c.bytes.data(), c.bytes.size()), utf8 (c.expected)) << c.bytes;
}

TEST (VeskUtilsReadTextFile, ReadsOnlyRegularFilesUpToTheCap)
{
    const auto folder = juce::File::createTempFile ("text-files");
    // createTempFile only picks an unused name, so the folder has to be made here and deleted at
    // the end.
    ASSERT_TRUE (folder.createDirectory());

    const auto plain = folder.getChildFile ("plain.mode");
    // The 13 bytes are 3 of byte order mark and 10 of text. The expected text below has lost the
    // mark, and its stray byte has become U+FFFD.
    ASSERT_TRUE (plain.replaceWithData ("\xef\xbb\xbf{\"a\": \"\xdb\"}", 13));
    const auto big = folder.getChildFile ("big.mode");
    // One byte over the cap of 1000, so the same file is refused there and read with 1001.
    ASSERT_TRUE (big.replaceWithText (juce::String::repeatedString ("x", 1001)));
    const auto fifo = folder.getChildFile ("fifo.mode");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    EXPECT_EQ (VeskUtils::readTextFile (plain, 1000), std::optional<juce::String> (utf8 ("{\"a\": \"\xef\xbf\xbd\"}")));
    EXPECT_FALSE (VeskUtils::readTextFile (big, 1000).has_value());
    EXPECT_TRUE (VeskUtils::readTextFile (big, 1001).has_value());
    // Uses the default cap, so the pipe is refused for what it is and not for its size.
    EXPECT_FALSE (VeskUtils::readTextFile (fifo).has_value());
    EXPECT_FALSE (VeskUtils::readTextFile (folder).has_value());
    EXPECT_FALSE (VeskUtils::readTextFile (folder.getChildFile ("missing.mode")).has_value());

    folder.deleteRecursively();
}
