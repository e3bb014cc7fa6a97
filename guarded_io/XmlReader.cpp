/*
 * Parses a bounded run of bytes into a tree of juce::XmlElement, and gives null at the first thing
 * it refuses. One cursor, p, moves forward through the bytes and is shared by every step:
 * document() takes what surrounds the root, elements() loops over text and tags, and the smaller
 * methods each consume one construct. A false from any of them ends the whole parse, so none puts
 * the cursor back. The limits are checked along the way, before the tree grows past them.
 */
#include "guarded_io/XmlReader.h"

#include "guarded_io/Utf8Text.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace
{
bool isSpace (std::uint8_t c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart (std::uint8_t c) noexcept
{
    // Any byte from 0x80 up may begin a name here; name() then decodes the whole sequence and
    // refuses a malformed one.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool isNameByte (std::uint8_t c) noexcept
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Serves one parse. p never passes end, which the unsigned casts of end - p rely on, and the
// limits are held by reference, so they must outlive the parser.
class Parser
{
public:
    Parser (const std::uint8_t* begin, const std::uint8_t* finish, const XmlReader::Limits& l)
        : p (begin), end (finish), limits (l)
    {
    }

    std::unique_ptr<juce::XmlElement> document()
    {
        skipSpace();
        // The space tells the declaration from an instruction such as "<?xml-stylesheet", which is
        // left for elements() to refuse. An encoding named in the declaration is not looked at.
        if (startsWith ("<?xml") && end - p > 5 && isSpace (p[5]))
            if (! skipPast ("?>"))
                return nullptr;

        if (! skipMisc() || p == end || *p != '<')
            return nullptr;

        std::unique_ptr<juce::XmlElement> root;
        if (! elements (root))
            return nullptr;

        // Stopping short of the end means something else follows the root, such as text or a
        // second element, and the finished tree is dropped.
        if (! skipMisc() || p != end)
            return nullptr;
        return root;
    }

private:
    // An element whose end tag has not come yet. It owns its children here until closed() links
    // them.
    struct Open
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    const std::uint8_t* p;
    const std::uint8_t* const end;
    const XmlReader::Limits& limits;
    // Gathered over the whole document, so a name counts once however many elements use it.
    std::unordered_set<std::string> attributeNames;
    int elementCount = 0;

    bool startsWith (const char* text) const noexcept
    {
        const auto length = std::strlen (text);
        return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
    }

    void skipSpace() noexcept
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    // Moves past the next occurrence of the terminator; false when there is none.
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);
        // Stops when fewer bytes are left than the terminator has, so the comparison stays inside
        // the data.
        for (; (size_t) (end - p) >= length; ++p)
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        return false;
    }

    // White space and comments around the root element.
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return true;
            // The opening is stepped over first, so its own dashes cannot serve as the end:
            // "<!-->" is not a complete comment.
            p += 4;
            if (! skipPast ("-->"))
                return false;
        }
    }

    bool name (std::string& out)
    {
        out.clear();
        if (p == end || ! isNameStart (*p))
            return false;

        while (p != end && isNameByte (*p))
        {
            if (*p < 0x80)
            {
                out += (char) *p++;
                continue;
            }
            juce::juce_wchar c = 0;
            // A malformed sequence fails the name, whereas in text it would become U+FFFD.
            const int length = Utf8Text::decode (p, end, c);
            if (length == 0)
                return false;
            out.append (reinterpret_cast<const char*> (p), (size_t) length);
            p += length;
        }
        return true;
    }

    // One "&...;" reference at p, appended to out decoded.
    bool reference (std::string& out)
    {
        ++p;
        const auto* semicolon = p;
        // The search gives up after ten bytes, so a stray '&' does not scan the rest of the data.
        // The longest number accepted below, "#x" and seven digits, fits.
        while (semicolon != end && *semicolon != ';' && semicolon - p < 10)
            ++semicolon;
        if (semicolon == end || *semicolon != ';')
            return false;

        const std::string text (reinterpret_cast<const char*> (p), (size_t) (semicolon - p));
        p = semicolon + 1;

        if (text == "lt")   { out += '<';  return true; }
        if (text == "gt")   { out += '>';  return true; }
        if (text == "amp")  { out += '&';  return true; }
        if (text == "quot") { out += '"';  return true; }
        if (text == "apos") { out += '\''; return true; }

        if (text.size() < 2 || text[0] != '#')
            return false;

        // Only a small x marks hexadecimal; "#X41" is read as decimal and fails on the X.
        const bool hex = text[1] == 'x';
        const auto digits = text.substr (hex ? 2 : 1);
        // Seven digits, leading zeros included, reach at most 0xfffffff, so value cannot overflow.
        if (digits.empty() || digits.size() > 7)
            return false;

        std::uint32_t value = 0;
        for (const char c : digits)
        {
            int digit = -1;
            if (c >= '0' && c <= '9')              digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')  digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')  digit = c - 'A' + 10;
            if (digit < 0)
                return false;
            // For "&#x41;" value goes from 4 to 4 * 16 + 1 = 65, which is 'A'.
            value = value * (hex ? 16u : 10u) + (std::uint32_t) digit;
        }

        if (value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return false;
        Utf8Text::appendCodePoint (out, (juce::juce_wchar) value);
        return true;
    }

    // One character of text or of an attribute value; false on a zero byte or a bad reference.
    bool character (std::string& out)
    {
        // Callers make sure that p is not at end.
        const std::uint8_t c = *p;
        if (c == 0)
            return false;
        if (c == '&')
            return reference (out);

        Utf8Text::appendNext (out, p, end);
        return true;
    }

    // Starts just after the tag name and, on success, leaves p past the '>' or "/>".
    bool attributes (juce::XmlElement& element, bool& selfClosing)
    {
        std::vector<std::string> seen;
        std::string attributeName, value;

        for (;;)
        {
            const auto* before = p;
            skipSpace();
            if (p == end)
                return false;
            if (*p == '>')
            {
                ++p;
                selfClosing = false;
                return true;
            }
            if (startsWith ("/>"))
            {
                p += 2;
                selfClosing = true;
                return true;
            }
            // An unmoved p means no white space came before the name, so a="1"b="2" is refused.
            if (p == before || ! name (attributeName))
                return false;

            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const auto quote = *p++;

            value.clear();
            // Only the quote that opened the value closes it; the other kind is ordinary text.
            while (p != end && *p != quote)
            {
                if (*p == '<' || ! character (value))
                    return false;
            }
            if (p == end)
                return false;
            ++p;

            // A repeated name is an error, as setAttribute would replace the first value. The list
            // searched is never longer than the limit below.
            for (const auto& other : seen)
                if (other == attributeName)
                    return false;
            if ((int) seen.size() >= limits.maxAttributesPerElement)
                return false;
            seen.push_back (attributeName);

            if (attributeNames.count (attributeName) == 0)
            {
                if ((int) attributeNames.size() >= limits.maxDistinctAttributeNames)
                    return false;
                attributeNames.insert (attributeName);
            }

            element.setAttribute (juce::Identifier (juce::String::fromUTF8 (attributeName.data(), (int) attributeName.size())),
                                  juce::String::fromUTF8 (value.data(), (int) value.size()));
        }
    }

    bool countElement() noexcept
    {
        // Text nodes are counted too, being XmlElements themselves. Exactly maxElements is still
        // accepted.
        return ++elementCount <= limits.maxElements;
    }

    // Children are gathered in a list and linked once their parent closes: JUCE's own append
    // walks the whole list of children every time.
    static std::unique_ptr<juce::XmlElement> closed (Open& open)
    {
        // Going backwards keeps the order: for a, b, c it prepends c, then b, then a. release()
        // hands each child over to its parent.
        for (auto child = open.children.rbegin(); child != open.children.rend(); ++child)
            open.element->prependChildElement (child->release());
        open.children.clear();
        return std::move (open.element);
    }

    // The root element and everything inside it, with an explicit stack.
    bool elements (std::unique_ptr<juce::XmlElement>& root)
    {
        // Empty until the root opens. On an early return it frees whatever has been built so far.
        std::vector<Open> stack;
        std::string text, tag;
        bool textHasContent = false;

        // Runs before each tag, not at comments or CDATA, so "a<!-- x -->b" becomes one text node,
        // "ab". Text of nothing but white space is dropped.
        const auto flushText = [&]() -> bool
        {
            if (textHasContent && ! stack.empty())
            {
                if (! countElement())
                    return false;
                stack.back().children.emplace_back (juce::XmlElement::createTextElement (juce::String::fromUTF8 (text.data(), (int) text.size())));
            }
            text.clear();
            textHasContent = false;
            return true;
        };

        for (;;)
        {
            if (p == end)
                return false;

            if (*p != '<')
            {
                if (stack.empty())
                    return false;
                // Looks at the raw byte, so a space written as "&#32;" counts as content.
                if (! isSpace (*p))
                    textHasContent = true;
                if (! character (text))
                    return false;
                continue;
            }

            if (startsWith ("<!--"))
            {
                p += 4;
                if (! skipPast ("-->"))
                    return false;
                continue;
            }

            if (startsWith ("<![CDATA["))
            {
                if (stack.empty())
                    return false;
                p += 9;
                const auto* start = p;
                if (! skipPast ("]]>"))
                    return false;
                // p now lies past "]]>", so the content ends at p - 3. Giving that as the end
                // keeps a cut sequence from reaching into the terminator. References are not
                // decoded here.
                for (const auto* c = start; c < p - 3;)
                {
                    if (*c == 0)
                        return false;
                    Utf8Text::appendNext (text, c, p - 3);
                }
                // Set even when the section is empty or blank, so it still yields a text node.
                textHasContent = true;
                continue;
            }

            // Declarations (DOCTYPE, ENTITY and the like) and processing instructions.
            if (startsWith ("<!") || startsWith ("<?"))
                return false;

            if (! flushText())
                return false;

            if (startsWith ("</"))
            {
                p += 2;
                if (stack.empty() || ! name (tag))
                    return false;
                skipSpace();
                if (p == end || *p != '>')
                    return false;
                ++p;

                // An end tag must match the innermost open element, so "<a><b></a>" fails.
                if (stack.back().element->getTagName() != juce::String::fromUTF8 (tag.data(), (int) tag.size()))
                    return false;

                // Taken out before the pop, which destroys the entry.
                auto element = closed (stack.back());
                stack.pop_back();
                if (stack.empty())
                {
                    // p stays just after the root's tag, where document() checks what follows.
                    root = std::move (element);
                    return true;
                }
                stack.back().children.push_back (std::move (element));
                continue;
            }

            ++p;
            if (! name (tag) || ! countElement())
                return false;

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (tag.data(), (int) tag.size()));
            bool selfClosing = false;
            if (! attributes (*element, selfClosing))
                return false;

            if (selfClosing)
            {
                if (stack.empty())
                {
                    root = std::move (element);
                    return true;
                }
                stack.back().children.push_back (std::move (element));
                continue;
            }

            // Only elements left open count: with a maxDepth of 1 the root may hold "<b/>" but not
            // "<b></b>".
            if ((int) stack.size() >= limits.maxDepth)
                return false;
            stack.push_back ({ std::move (element), {} });
        }
    }
};
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const char* utf8, size_t numBytes, const Limits& limits)
{
    if (utf8 == nullptr || numBytes > limits.maxBytes)
        return nullptr;

    const auto* begin = reinterpret_cast<const std::uint8_t*> (utf8);
    const auto* end = begin + numBytes;
    // Skips a UTF-8 byte order mark, which document() would otherwise refuse because it is not
    // '<'.
    if (end - begin >= 3 && begin[0] == 0xef && begin[1] == 0xbb && begin[2] == 0xbf)
        begin += 3;

    return Parser (begin, end, limits).document();
}

std::unique_ptr<juce::XmlElement> XmlReader::parse (const juce::String& text, const Limits& limits)
{
    // The bytes belong to text, which outlives the call; the size limit applies to their UTF-8
    // length, not to the number of characters.
    const auto* bytes = text.toRawUTF8();
    return parse (bytes, std::strlen (bytes), limits);
}
