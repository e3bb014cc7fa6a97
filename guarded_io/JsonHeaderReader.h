#pragma once

#include "guarded_io/JsonReader.h"

// What a listing needs from a file without paying for its content, read by JsonReader's parser
// under the same limits: the text's top-level object with only its strings, numbers, booleans
// and nulls, plus, for each member named in `openedMembers` that holds an object, that object's
// own such members. Every other object and array is checked and counted, but never built: it is
// left out of the result. The member and name caps apply to what is built. Void for a text that
// is not an object or that the limits refuse.
class JsonHeaderReader
{
public:
    // Defined beside JsonReader's parser (JsonReader.cpp), which it shares.
    static juce::var parse (const char* utf8, size_t numBytes, const juce::StringArray& openedMembers,
                            const JsonReader::Limits& limits = JsonReader::defaultLimits);

    // The top-level object's scalar members that come before its first member named
    // `stopMember`, read as parse reads them; reading stops at that name, so nothing after it is
    // checked, counted or even needed: the text may be the leading part of a longer one. Void
    // when the text up to there is not the start of such an object or the member never comes.
    static juce::var parseUntil (const char* utf8, size_t numBytes, const juce::String& stopMember,
                                 const JsonReader::Limits& limits = JsonReader::defaultLimits);
};
