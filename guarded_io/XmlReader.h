#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

// The one reader of XML text that came from outside the plug-in. JUCE's XmlDocument expands
// entities a document declares (one that refers to itself overflows the stack), recurses once
// per element level and loops for ever on some processing instructions, so this reads the plain
// subset the plug-in's own files use, in one pass with its own stack:
// - elements, attributes, text, CDATA sections and comments; an XML declaration at the start;
// - no DOCTYPE or other declaration, no processing instruction, no entity but the five
//   predefined ones and character references;
// - bytes that are no UTF-8 become U+FFFD; a zero byte refuses the text;
// - limits on the size, the depth, the number of elements, the attributes of an element and the
//   distinct attribute names of a text (JUCE keeps every attribute name in one global pool).
// Text that is only white space is dropped, as JUCE's own parser drops it; other text keeps its
// carriage returns (JUCE's parser turns them into line feeds). Anything refused reads as nothing.
class XmlReader
{
public:
    struct Limits
    {
        size_t maxBytes;
        int maxDepth;
        int maxElements;
        int maxAttributesPerElement;
        int maxDistinctAttributeNames;
    };

    static constexpr Limits defaultLimits { size_t { 4 } << 20, 200, 1 << 18, 32, 256 };

    static std::unique_ptr<juce::XmlElement> parse (const char* utf8, size_t numBytes, const Limits& limits = defaultLimits);
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, const Limits& limits = defaultLimits);
};
