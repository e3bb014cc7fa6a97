/*
 * Gathers the core's helpers for folders, files, text and clipping. The folder functions build on
 * one another from a single shared root that depends on the platform. File access goes through
 * GuardedFile and JSON through JsonReader, so failures reach callers as return values they have to
 * check.
 */
#include "core/VeskUtils.h"

#include "guarded_io/GuardedFile.h"

#include <algorithm>
#include <string>

juce::File VeskUtils::sharedDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // A relative path is ignored, as the XDG specification asks, and the default below the home
    // folder is used.
    if (xdg.isNotEmpty() && juce::File::isAbsolutePath (xdg))
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
   #elif JUCE_MAC
    return juce::File ("/Library/Application Support");
   #else
    return juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory);
   #endif
}

juce::File VeskUtils::miscRootFolder()
{
    return sharedDataFolder().getChildFile ("TOVO Audio").getChildFile ("settings").getChildFile ("Vortelle");
}

juce::File VeskUtils::presetsRootFolder()
{
    return sharedDataFolder().getChildFile ("TOVO Audio").getChildFile ("presets").getChildFile ("Vortelle");
}

juce::File VeskUtils::presetsFolder()
{
    return presetsRootFolder().getChildFile ("packs");
}

bool VeskUtils::writeTextFile (const juce::File& file, const juce::String& text)
{
    // Refused before anything is created, so a call with an unusable target leaves no new parent
    // folders behind.
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    // A write-protected file is left alone. Replacing a file by rename can succeed with rights on
    // its folder only, so the file's own protection is checked here.
    if (file.exists() && ! file.hasWriteAccess())
        return false;

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");
    return GuardedFile::writeAtomically (file, bytes.getData(), bytes.getDataSize());
}

juce::var VeskUtils::parseJson (const juce::String& text, const JsonReader::Limits& limits)
{
    return JsonReader::parse (text, limits);
}

std::optional<juce::String> VeskUtils::readTextFile (const juce::File& file, size_t maxBytes)
{
    return GuardedFile::readText (file, maxBytes);
}

juce::String VeskUtils::printFraction (float x)
{
    static constexpr int denominators[] = { 64, 48, 32, 24, 16, 8, 4, 2 };

    // The closest pair, 1/64 and 1/48, lies about 0.0052 apart, so no value is within 0.001 of two
    // entries. 0.016 gives "1/64"; 0.333 matches none and prints as a number.
    for (const int d : denominators)
        if (std::abs (x - 1.0f / (float) d) < 0.001f)
            return "1/" + juce::String (d);

    return juce::String (x);
}

std::vector<int> VeskUtils::filter (std::vector<int> values, const std::function<bool (int)>& keep)
{
    values.erase (std::remove_if (values.begin(), values.end(), [&keep] (int v) { return ! keep (v); }), values.end());
    return values;
}

namespace
{
// The C library classifies and converts only ASCII in the "C" locale, which hosts run in: the
// Latin-1 letters are handled here, so that "été" does not read as three words. Other
// characters beyond ASCII, save spaces and punctuation, count as letters and keep their case.
bool isWordCharacter (juce::juce_wchar c)
{
    if (juce::CharacterFunctions::isLetterOrDigit (c))
        return true;

    if (c < 0x80 || juce::CharacterFunctions::isWhitespace (c))
        return false;

    // 0xd7 and 0xf7 are the multiplication and division signs, which sit among the Latin-1
    // letters.
    const bool latin1Punctuation = c < 0xc0 || c == 0xd7 || c == 0xf7;
    const bool generalPunctuation = c >= 0x2000 && c <= 0x206f;
    return ! latin1Punctuation && ! generalPunctuation;
}

juce::juce_wchar toUpper (juce::juce_wchar c)
{
    // Small Latin-1 letters lie 0x20 above their capitals: 0xe9 (é) becomes 0xc9 (É). 0xdf (ß) and
    // 0xff (ÿ) have no capital in Latin-1, so they stay outside the range.
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7)
        return c - 0x20;
    return juce::CharacterFunctions::toUpperCase (c);
}

juce::juce_wchar toLower (juce::juce_wchar c)
{
    if (c >= 0xc0 && c <= 0xde && c != 0xd7)
        return c + 0x20;
    return juce::CharacterFunctions::toLowerCase (c);
}
} // namespace

juce::String VeskUtils::titleCase (const juce::String& text)
{
    juce::String result;
    result.preallocateBytes (text.getNumBytesAsUTF8());

    bool capitaliseNext = true;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (isWordCharacter (c))
        {
            result += juce::String::charToString (capitaliseNext ? toUpper (c) : toLower (c));
            // A digit uses up the capital as well, so "2ND" becomes "2nd" and not "2Nd".
            capitaliseNext = false;
        }
        else
        {
            result += juce::String::charToString (c);

            // An apostrophe does not end a word: "don't".
            if (c != (juce::juce_wchar) 0x27 && c != (juce::juce_wchar) 0x2019)
                capitaliseNext = true;
        }
    }

    return result;
}

namespace
{
// An open path along three sides of the rectangle; only its two inner corners get rounded.
void clipToThreeSides (juce::Graphics& g, float cornerSize, bool top)
{
    const auto r = g.getClipBounds().toFloat();
    juce::Path sides;

    if (top)
    {
        sides.startNewSubPath (r.getBottomLeft());
        sides.lineTo (r.getTopLeft());
        sides.lineTo (r.getTopRight());
        sides.lineTo (r.getBottomRight());
    }
    else
    {
        sides.startNewSubPath (r.getTopRight());
        sides.lineTo (r.getBottomRight());
        sides.lineTo (r.getBottomLeft());
        sides.lineTo (r.getTopLeft());
    }

    // The path is closed only after rounding, so its two ends stay square; closing it first would
    // round those corners too.
    auto rounded = sides.createPathWithRoundedCorners (cornerSize);
    rounded.closeSubPath();
    g.reduceClipRegion (rounded, juce::AffineTransform());
}
} // namespace

void VeskUtils::roundedClipTop (juce::Graphics& g, float cornerSize) { clipToThreeSides (g, cornerSize, true); }
void VeskUtils::roundedClipBottom (juce::Graphics& g, float cornerSize) { clipToThreeSides (g, cornerSize, false); }
