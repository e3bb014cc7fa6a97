#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes from outside (a host's state, a file) are not trusted to be UTF-8. JUCE's UTF-8 walker
// believes a lead byte's announced length and steps over the terminator of a cut sequence, so
// text is checked here before anything else walks it.
struct Utf8Text
{
    // Decodes the one sequence at p (p < end). Returns its length in bytes and sets codePoint,
    // or 0 when the bytes there are no well-formed UTF-8 (a stray continuation byte, a cut or
    // overlong sequence, a surrogate, a value beyond U+10FFFF).
    static int decode (const std::uint8_t* p, const std::uint8_t* end, juce::juce_wchar& codePoint) noexcept;

    // The bytes as a string, each byte that starts no well-formed sequence replaced by U+FFFD;
    // a zero byte ends the text, as it would for any C string.
    static juce::String fromBytes (const char* data, size_t numBytes);

    // Appends the one sequence at p (p < end) to out and steps past it; a byte that starts no
    // well-formed sequence is appended as U+FFFD and stepped over alone.
    static void appendNext (std::string& out, const std::uint8_t*& p, const std::uint8_t* end);

    static void appendCodePoint (std::string& out, juce::juce_wchar codePoint);

    static constexpr juce::juce_wchar replacementCharacter = 0xfffd;
};
