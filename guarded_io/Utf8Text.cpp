/*
 * Turns bytes into well-formed UTF-8 one sequence at a time. decode judges a single sequence, and
 * appendNext either copies it or puts U+FFFD in place of one byte. fromBytes repeats that up to
 * the end or a zero byte, so JUCE only walks text that has been checked.
 */
#include "guarded_io/Utf8Text.h"


int Utf8Text::decode (const std::uint8_t* p, const std::uint8_t* end, juce::juce_wchar& codePoint) noexcept
{
    const std::uint8_t lead = *p;
    if (lead < 0x80)
    {
        codePoint = lead;
        return 1;
    }

    int length = 0;
    std::uint32_t value = 0;
    std::uint32_t smallest = 0;
    // smallest is the least value that needs this length: C0 AF carries 0x2f, below 0x80, and is
    // refused as overlong.
    if ((lead & 0xe0) == 0xc0)      { length = 2; value = lead & 0x1fu; smallest = 0x80; }
    else if ((lead & 0xf0) == 0xe0) { length = 3; value = lead & 0x0fu; smallest = 0x800; }
    else if ((lead & 0xf8) == 0xf0) { length = 4; value = lead & 0x07u; smallest = 0x10000; }
    else
        return 0;

    // Checked first, so the loop below never reads at or past end.
    if (end - p < length)
        return 0;

    for (int i = 1; i < length; ++i)
    {
        if ((p[i] & 0xc0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3fu);
    }

    if (value < smallest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;

    codePoint = (juce::juce_wchar) value;
    return length;
}

void Utf8Text::appendNext (std::string& out, const std::uint8_t*& p, const std::uint8_t* end)
{
    juce::juce_wchar c = 0;
    if (const int length = decode (p, end, c); length > 0)
    {
        out.append (reinterpret_cast<const char*> (p), (size_t) length);
        p += length;
    }
    else
    {
        appendCodePoint (out, replacementCharacter);
        // One byte only: E2 41 gives U+FFFD and then 'A'.
        ++p;
    }
}

void Utf8Text::appendCodePoint (std::string& out, juce::juce_wchar codePoint)
{
    char bytes[4];
    juce::CharPointer_UTF8 writer (bytes);
    const auto length = juce::CharPointer_UTF8::getBytesRequiredFor (codePoint);
    writer.write (codePoint);
    out.append (bytes, length);
}

juce::String Utf8Text::fromBytes (const char* data, size_t numBytes)
{
    if (data == nullptr)
        return {};

    const auto* p = reinterpret_cast<const std::uint8_t*> (data);
    const auto* end = p + numBytes;

    std::string clean;
    clean.reserve (numBytes);
    while (p < end && *p != 0)
        appendNext (clean, p, end);

    return juce::String::fromUTF8 (clean.data(), (int) clean.size());
}
