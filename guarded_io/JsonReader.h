#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

// The one reader of JSON text that came from outside the plug-in: host states, presets,
// profiles, shapes, settings, library metadata. Such text may be damaged or hostile, so:
// - only JSON is accepted (double-quoted strings, strict numbers; the "\a" escape JUCE's writer
//   emits is read too), an object or an array at the top, nothing but white space after it;
// - bytes inside strings that are no UTF-8 become U+FFFD, and no byte outside the given range is
//   ever read;
// - nesting is limited, so the recursion cannot overflow the stack;
// - integers beyond 64 bits read as doubles; a number beyond the double range reads as the
//   nearest finite double (the largest, or zero); nothing overflows;
// - the cost is bounded: a size cap, a cap on an object's members, one on the distinct member
//   names of a text and one on the values of a text (see JsonReader.cpp). JUCE looks a property up by walking its object's list and keeps
//   every name in one global sorted pool, so names are where a text's cost would otherwise grow
//   with the square of its size.
// Anything refused reads as void, like text that is not JSON at all.
class JsonReader
{
public:
    struct Limits
    {
        size_t maxBytes;
        int maxDepth;
        int maxObjectMembers;
        int maxDistinctNames;
    };

    // Suits everything the plug-in itself writes: a state or preset is a few kilobytes, its
    // largest object (a profile's parameter values) has fewer than a hundred members.
    static constexpr Limits defaultLimits { size_t { 4 } << 20, 64, 256, 4096 };

    static juce::var parse (const char* utf8, size_t numBytes, const Limits& limits = defaultLimits);
    static juce::var parse (const juce::String& text, const Limits& limits = defaultLimits);

    // A parsed value that is an integer or a finite double. Texts, booleans, void and anything
    // else are no number, so a damaged field never reaches the sound as garbage or as 0.
    static std::optional<double> finiteNumber (const juce::var& value)
    {
        if (! (value.isInt() || value.isInt64() || value.isDouble()))
            return std::nullopt;
        const auto number = (double) value;
        return std::isfinite (number) ? std::optional<double> (number) : std::nullopt;
    }

    // finiteNumber clamped to lowest .. highest, then converted: a number beyond the range of
    // the type it becomes (1e300 as an int or a float) makes the conversion undefined.
    template <typename Number>
    static std::optional<Number> clampedNumber (const juce::var& value, Number lowest, Number highest)
    {
        const auto number = finiteNumber (value);
        if (! number)
            return std::nullopt;
        return static_cast<Number> (juce::jlimit ((double) lowest, (double) highest, *number));
    }

    // Any finite number as a float, those beyond the float range at its ends.
    static std::optional<float> finiteFloat (const juce::var& value)
    {
        return clampedNumber (value, -std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    }
};
