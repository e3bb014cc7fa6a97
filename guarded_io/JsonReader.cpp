#include "guarded_io/JsonReader.h"
#include "guarded_io/JsonHeaderReader.h"

#include "guarded_io/NameTable.h"
#include "guarded_io/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <cstdint>
#include <string>

namespace
{
bool isDigit (std::uint8_t c) noexcept { return c >= '0' && c <= '9'; }

int hexValue (std::uint8_t c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Values of one text, whatever its caller's limits: every object, array, string, number, boolean
// and null counts. A few bytes of "{}," each cost an allocated object when built, so without this
// 4 MiB of them cost seconds and a hundred megabytes. A state holds a few thousand values; one
// whose every curve (fewer than twenty) is at its limit of 1024 points of four values each stays
// far below this, even twice over.
constexpr int maxValuesPerText = 1 << 19;

// What of a value is built: all of it; a header (its scalars and the scalars of the opened
// members' objects); its scalars alone; or nothing (checked and counted only).
enum class Build
{
    everything,
    header,
    scalars,
    nothing
};

class Parser
{
public:
    Parser (const std::uint8_t* begin, const std::uint8_t* finish, const JsonReader::Limits& l,
            const juce::StringArray* opened = nullptr, const juce::String* stopAt = nullptr)
        : p (begin), end (finish), limits (l), openedMembers (opened), stopMember (stopAt)
    {
    }

    juce::var document()
    {
        skipSpace();
        if (p == end || (*p != '{' && *p != '['))
            return {};

        const auto build = openedMembers != nullptr ? Build::header : Build::everything;
        if (build == Build::header && *p != '{')
            return {};

        juce::var result;
        if (! value (result, 0, build))
            return {};
        if (stopMember != nullptr)
            return stopped ? result : juce::var();

        skipSpace();
        return p == end ? result : juce::var();
    }

private:
    const std::uint8_t* p;
    const std::uint8_t* const end;
    const JsonReader::Limits& limits;
    const juce::StringArray* openedMembers;
    const juce::String* stopMember;
    bool stopped = false;
    NameTable names { limits.maxDistinctNames };
    std::string scratch;
    int values = 0;

    void skipSpace() noexcept
    {
        while (p != end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    }

    bool consume (std::uint8_t c) noexcept
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }

    bool value (juce::var& out, int depth, Build build)
    {
        if (p == end || ++values > maxValuesPerText)
            return false;

        switch (*p)
        {
            case '{': return object (out, depth + 1, build);
            case '[': return array (out, depth + 1, build);
            case '"':
            {
                juce::String text;
                if (! string (build == Build::nothing ? nullptr : &text))
                    return false;
                out = std::move (text);
                return true;
            }
            case 't': return word ("true", juce::var (true), out);
            case 'f': return word ("false", juce::var (false), out);
            case 'n': return word ("null", juce::var(), out);
            default:  return number (out);
        }
    }

    bool word (const char* text, juce::var meaning, juce::var& out) noexcept
    {
        for (; *text != 0; ++text, ++p)
            if (p == end || *p != (std::uint8_t) *text)
                return false;
        out = std::move (meaning);
        return true;
    }

    bool array (juce::var& out, int depth, Build build)
    {
        if (depth > limits.maxDepth)
            return false;
        ++p;

        // Only a whole parse builds arrays; in a header they are checked and left out.
        const bool keep = build == Build::everything;
        juce::Array<juce::var> items;
        skipSpace();
        if (! consume (']'))
        {
            for (;;)
            {
                skipSpace();
                juce::var item;
                if (! value (item, depth, keep ? Build::everything : Build::nothing))
                    return false;
                if (keep)
                    items.add (std::move (item));
                skipSpace();
                if (consume (']'))
                    break;
                if (! consume (','))
                    return false;
            }
        }

        if (keep)
            out = std::move (items);
        return true;
    }

    // How a member's value, starting with `first`, is built inside an object built as `build`:
    // scalars of a built object are built, containers only as far as the build says.
    Build memberBuild (Build build, const juce::String& name, std::uint8_t first) const
    {
        if (build == Build::everything)
            return Build::everything;
        if (build == Build::nothing)
            return Build::nothing;
        if (first != '{' && first != '[')
            return Build::everything;
        if (build == Build::header && first == '{' && openedMembers->contains (name))
            return Build::scalars;
        return Build::nothing;
    }

    bool object (juce::var& out, int depth, Build build)
    {
        if (depth > limits.maxDepth)
            return false;
        ++p;

        const bool keep = build != Build::nothing;
        juce::NamedValueSet* properties = nullptr;
        if (keep)
        {
            auto* result = new juce::DynamicObject();
            out = juce::var (result);
            properties = &result->getProperties();
        }

        skipSpace();
        if (consume ('}'))
            return true;

        for (;;)
        {
            skipSpace();
            if (p == end || *p != '"')
                return false;

            juce::String name;
            if (! string (keep ? &name : nullptr))
                return false;
            if (stopMember != nullptr && depth == 1 && name == *stopMember)
            {
                stopped = true;
                return true;
            }

            skipSpace();
            if (! consume (':'))
                return false;
            skipSpace();

            const auto childBuild = p != end ? memberBuild (build, name, *p) : Build::nothing;
            juce::var member;
            if (! value (member, depth, childBuild))
                return false;

            // JUCE's names cannot be empty; such a member is skipped, as no reader asks for it.
            // Containers a header leaves out are not members of it.
            if (childBuild != Build::nothing && name.isNotEmpty())
            {
                const auto* identifier = names.find (name);
                if (identifier == nullptr)
                    return false;
                properties->set (*identifier, std::move (member));
                if (properties->size() > limits.maxObjectMembers)
                    return false;
            }

            skipSpace();
            if (consume ('}'))
                return true;
            if (! consume (','))
                return false;
        }
    }

    // Checks a string and, when `out` is given, builds it.
    bool string (juce::String* out)
    {
        ++p;
        scratch.clear();

        for (;;)
        {
            if (p == end)
                return false;

            const std::uint8_t c = *p;
            if (c == '"')
            {
                ++p;
                break;
            }

            if (c == 0)
                return false;

            if (c == '\\')
            {
                if (! escape())
                    return false;
                continue;
            }

            Utf8Text::appendNext (scratch, p, end);
        }

        if (out != nullptr)
            *out = juce::String::fromUTF8 (scratch.data(), (int) scratch.size());
        return true;
    }

    bool escape()
    {
        ++p;
        if (p == end)
            return false;

        const std::uint8_t c = *p++;
        switch (c)
        {
            case '"':  scratch += '"';  return true;
            case '\\': scratch += '\\'; return true;
            case '/':  scratch += '/';  return true;
            case 'a':  scratch += '\a'; return true;
            case 'b':  scratch += '\b'; return true;
            case 'f':  scratch += '\f'; return true;
            case 'n':  scratch += '\n'; return true;
            case 'r':  scratch += '\r'; return true;
            case 't':  scratch += '\t'; return true;
            case 'u':  break;
            default:   return false;
        }

        int unit = 0;
        if (! hexUnit (unit) || unit == 0)
            return false;

        juce::juce_wchar codePoint = (juce::juce_wchar) unit;
        if (unit >= 0xdc00 && unit <= 0xdfff)
            codePoint = Utf8Text::replacementCharacter;
        else if (unit >= 0xd800)
            codePoint = unit <= 0xdbff ? lowSurrogateAfter (unit) : codePoint;

        Utf8Text::appendCodePoint (scratch, codePoint);
        return true;
    }

    // A high surrogate pairs with a low one right after it; alone it stands for nothing, and
    // what follows it is read as it stands.
    juce::juce_wchar lowSurrogateAfter (int high) noexcept
    {
        const auto* afterHigh = p;
        int low = 0;
        if (end - p >= 2 && p[0] == '\\' && p[1] == 'u')
        {
            p += 2;
            if (hexUnit (low) && low >= 0xdc00 && low <= 0xdfff)
                return 0x10000 + (((juce::juce_wchar) high - 0xd800) << 10) + ((juce::juce_wchar) low - 0xdc00);
        }
        p = afterHigh;
        return Utf8Text::replacementCharacter;
    }

    bool hexUnit (int& unit) noexcept
    {
        if (end - p < 4)
            return false;

        unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            const int digit = hexValue (*p++);
            if (digit < 0)
                return false;
            unit = unit * 16 + digit;
        }
        return true;
    }

    bool number (juce::var& out)
    {
        const auto* start = p;
        bool integral = true;

        consume ('-');
        if (p == end || ! isDigit (*p))
            return false;
        if (*p == '0')
            ++p;
        else
            skipDigits();

        if (consume ('.'))
        {
            integral = false;
            if (p == end || ! isDigit (*p))
                return false;
            skipDigits();
        }

        if (p != end && (*p == 'e' || *p == 'E'))
        {
            integral = false;
            ++p;
            if (p != end && (*p == '+' || *p == '-'))
                ++p;
            if (p == end || ! isDigit (*p))
                return false;
            skipDigits();
        }

        const auto* first = reinterpret_cast<const char*> (start);
        const auto* last = reinterpret_cast<const char*> (p);

        if (integral)
        {
            std::int64_t whole = 0;
            if (const auto read = std::from_chars (first, last, whole); read.ec == std::errc() && read.ptr == last)
            {
                if (whole >= std::numeric_limits<int>::min() && whole <= std::numeric_limits<int>::max())
                    out = (int) whole;
                else
                    out = (juce::int64) whole;
                return true;
            }
            // Beyond 64 bits: read as a double below.
        }

        double real = 0.0;
        const auto read = std::from_chars (first, last, real);
        if (read.ptr != last)
            return false;
        if (read.ec == std::errc::result_out_of_range)
            real = nearestFinite (start, p);
        else if (read.ec != std::errc())
            return false;

        out = real;
        return true;
    }

    // Valid JSON whose magnitude no double holds (1e400, 1e-400, four hundred digits): the
    // largest double or zero, with its sign. Refusing it would lose the whole text, a library's
    // tags and factory flags with it, over one number nothing may even read.
    static double nearestFinite (const std::uint8_t* q, const std::uint8_t* last) noexcept
    {
        const bool negative = *q == '-';
        if (negative)
            ++q;

        // The power of ten of the first significant digit, saturated far beyond any double.
        constexpr std::int64_t saturated = std::int64_t { 1 } << 40;
        std::int64_t magnitude = 0;
        bool significant = false;
        for (; q != last && isDigit (*q); ++q)
            if (significant || *q != '0')
            {
                significant = true;
                magnitude = std::min (magnitude + 1, saturated);
            }
        if (q != last && *q == '.')
            for (++q; q != last && isDigit (*q); ++q)
            {
                if (significant)
                    continue;
                if (*q != '0')
                    significant = true;
                else
                    magnitude = std::max (magnitude - 1, -saturated);
            }

        std::int64_t exponent = 0;
        if (q != last && (*q == 'e' || *q == 'E'))
        {
            ++q;
            const bool negativeExponent = q != last && *q == '-';
            if (q != last && (*q == '+' || *q == '-'))
                ++q;
            for (; q != last && isDigit (*q); ++q)
                exponent = std::min (exponent * 10 + (*q - '0'), saturated);
            if (negativeExponent)
                exponent = -exponent;
        }

        const bool huge = significant && magnitude + exponent > 0;
        const double nearest = huge ? std::numeric_limits<double>::max() : 0.0;
        return negative ? -nearest : nearest;
    }

    void skipDigits() noexcept
    {
        while (p != end && isDigit (*p))
            ++p;
    }
};
}

namespace
{
juce::var parseText (const char* utf8, size_t numBytes, const JsonReader::Limits& limits, const juce::StringArray* openedMembers,
                     const juce::String* stopMember = nullptr)
{
    if (utf8 == nullptr || numBytes > limits.maxBytes)
        return {};

    const auto* begin = reinterpret_cast<const std::uint8_t*> (utf8);
    const auto* end = begin + numBytes;

    // A zero byte ends the text, as it did when the bytes were read as a C string.
    if (const auto* zero = std::memchr (begin, 0, numBytes))
        end = static_cast<const std::uint8_t*> (zero);

    if (end - begin >= 3 && begin[0] == 0xef && begin[1] == 0xbb && begin[2] == 0xbf)
        begin += 3;

    return Parser (begin, end, limits, openedMembers, stopMember).document();
}
}

juce::var JsonReader::parse (const char* utf8, size_t numBytes, const Limits& limits)
{
    return parseText (utf8, numBytes, limits, nullptr);
}

// Beside the parser it shares.
juce::var JsonHeaderReader::parse (const char* utf8, size_t numBytes, const juce::StringArray& openedMembers, const JsonReader::Limits& limits)
{
    return parseText (utf8, numBytes, limits, &openedMembers);
}

juce::var JsonHeaderReader::parseUntil (const char* utf8, size_t numBytes, const juce::String& stopMember, const JsonReader::Limits& limits)
{
    static const juce::StringArray noneOpened;
    return parseText (utf8, numBytes, limits, &noneOpened, &stopMember);
}

juce::var JsonReader::parse (const juce::String& text, const Limits& limits)
{
    // The string's bytes up to its terminator, never past it, whatever its content.
    const auto* bytes = text.toRawUTF8();
    return parse (bytes, std::strlen (bytes), limits);
}
