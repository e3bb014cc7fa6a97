#include "core/VeskUtils.h"

#include "core/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <string>

#if JUCE_LINUX || JUCE_BSD || JUCE_MAC
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

juce::File VeskUtils::sharedDataFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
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
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;

    const auto folder = file.getParentDirectory();
    if (! folder.createDirectory().wasOk())
        return false;

    if (file.exists() && ! file.hasWriteAccess())
        return false;

    juce::MemoryOutputStream bytes;
    bytes.writeText (text, false, false, "\r\n");

    // The text goes to a hidden sibling first and replaces the file only once all of it is on
    // disk, so a full disk or a size limit never leaves a cut-short file behind. The sibling's
    // extension is one no catalogue lists.
    const auto temporary = folder.getNonexistentChildFile ("." + file.getFileName() + "-part", ".tmp", false);
    bool complete = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            complete = out.write (bytes.getData(), bytes.getDataSize());
            out.flush();
            complete = complete && out.getStatus().wasOk();
        }
    }

    complete = complete && temporary.getSize() == (juce::int64) bytes.getDataSize();

    // rename() replaces the old file in one step.
    if (complete && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    if (complete && temporary.moveFileTo (file))
        return true;

    temporary.deleteFile();
    return false;
}

juce::var VeskUtils::parseJson (const juce::String& text, const JsonReader::Limits& limits)
{
    return JsonReader::parse (text, limits);
}

std::optional<juce::String> VeskUtils::readTextFile (const juce::File& file, size_t maxBytes)
{
   #if JUCE_LINUX || JUCE_BSD || JUCE_MAC
    // Opened without blocking, so that a FIFO put in place of the file cannot hold the open
    // itself; the type and size are taken from the opened descriptor, not from the name, which
    // may be swapped meanwhile.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;

    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode) || info.st_size < 0 || (std::uint64_t) info.st_size > maxBytes)
        return std::nullopt;

    // One byte more than allowed is asked for, so a file that grew since is noticed.
    std::string bytes ((size_t) info.st_size + 1, '\0');
    size_t filled = 0;
    while (filled < bytes.size())
    {
        const auto got = ::read (fd, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        filled += (size_t) got;
    }

    if (filled > maxBytes)
        return std::nullopt;
   #else
    if (! file.existsAsFile() || file.getSize() < 0 || (std::uint64_t) file.getSize() > maxBytes)
        return std::nullopt;

    juce::MemoryBlock block;
    if (! file.loadFileAsData (block) || block.getSize() > maxBytes)
        return std::nullopt;

    std::string bytes (static_cast<const char*> (block.getData()), block.getSize());
    const size_t filled = bytes.size();
   #endif

    size_t start = 0;
    if (filled >= 3 && bytes.compare (0, 3, "\xef\xbb\xbf") == 0)
        start = 3;

    return Utf8Text::fromBytes (bytes.data() + start, filled - start);
}

juce::String VeskUtils::printFraction (float x)
{
    static constexpr int denominators[] = { 64, 48, 32, 24, 16, 8, 4, 2 };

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

    const bool latin1Punctuation = c < 0xc0 || c == 0xd7 || c == 0xf7;
    const bool generalPunctuation = c >= 0x2000 && c <= 0x206f;
    return ! latin1Punctuation && ! generalPunctuation;
}

juce::juce_wchar toUpper (juce::juce_wchar c)
{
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

    auto rounded = sides.createPathWithRoundedCorners (cornerSize);
    rounded.closeSubPath();
    g.reduceClipRegion (rounded, juce::AffineTransform());
}
} // namespace

void VeskUtils::roundedClipTop (juce::Graphics& g, float cornerSize) { clipToThreeSides (g, cornerSize, true); }
void VeskUtils::roundedClipBottom (juce::Graphics& g, float cornerSize) { clipToThreeSides (g, cornerSize, false); }
