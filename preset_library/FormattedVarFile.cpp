/*
 * Turns a juce::var into file text and back, either as JSON or as XML whose type attributes say
 * how to read each element; presetsFormat picks the form on both sides. Writing builds the whole
 * text in memory, then replaces the file in one atomic step. Reading takes size-capped bytes,
 * hands them to a guarded parser and, for XML, rebuilds the value with XmlToVar. A refused text
 * gives a void var, which is also what a stored void reads as, so the value alone does not tell
 * the two apart.
 */
#include "preset_library/FormattedVarFile.h"
#include "preset_library/LibraryFiles.h"
#include "preset_library/PresetTypes.h"

#include "guarded_io/GuardedFile.h"
#include "guarded_io/JsonHeaderReader.h"
#include "guarded_io/NameTable.h"
#include "guarded_io/XmlReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>

namespace plain_preset_manager::presets
{
namespace
{
// Fixed point with 17 digits after the point whatever locale the host set.
juce::String fixedPointText (double value)
{
    std::ostringstream stream;
    // The classic locale keeps the decimal point a '.', which std::from_chars needs in
    // leadingNumber: written under a comma locale, 0.5 would start "0,5" and read back as 0.
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed, std::ios::floatfield);
    stream.precision (17);
    stream << value;
    return juce::String (stream.str());
}

// The number at the start of an attribute's text (after blanks), as JUCE's readers take it, but
// 0 when it does not fit the type instead of whatever an overflow gives.
template <typename Number>
Number leadingNumber (const juce::String& text)
{
    // trimmed owns the bytes that first and last point into, so it has to stay a named local.
    const auto trimmed = text.trimStart();
    const auto* first = trimmed.toRawUTF8();
    const auto* last = first + std::strlen (first);
    // std::from_chars takes a leading minus but no plus.
    if (first != last && *first == '+')
        ++first;

    Number value {};
    // Reading stops at the first character that does not belong: "12abc" gives 12. No digits at
    // all, or 3000000000 read as an int, sets an error and gives 0.
    const auto read = std::from_chars (first, last, value);
    if (read.ec != std::errc())
        return {};
    // std::from_chars also accepts "inf" and "nan" for floating-point types; both become 0 here.
    if constexpr (std::is_floating_point_v<Number>)
        if (! std::isfinite (value))
            return {};
    return value;
}

// Builds the value with the same caps JsonReader puts on JSON: members of one object, distinct
// names of the whole text (JUCE looks a property up by walking its object's list and keeps every
// name in one global pool).
class XmlToVar
{
public:
    // names counts over the whole conversion, so each text needs a fresh XmlToVar. limits is kept
    // by reference and must outlive it.
    explicit XmlToVar (const JsonReader::Limits& l) : limits (l), names (l.maxDistinctNames) {}

    // Returns false when a cap is passed, and then out may hold a half-built value the caller has
    // to drop. The recursion goes as deep as the elements nest, which XmlReader's depth cap bounds
    // for parsed text.
    bool convert (const juce::XmlElement& element, juce::var& out)
    {
        const auto type = element.getStringAttribute ("type");

        if (type == "bool")   { out = element.getStringAttribute ("value").equalsIgnoreCase ("true"); return true; }
        if (type == "int")    { out = leadingNumber<int> (element.getStringAttribute ("value")); return true; }
        if (type == "int64")  { out = (juce::int64) leadingNumber<std::int64_t> (element.getStringAttribute ("value")); return true; }
        if (type == "double") { out = leadingNumber<double> (element.getStringAttribute ("value")); return true; }
        if (type == "string") { out = element.getAllSubText(); return true; }

        if (type == "array")
        {
            juce::Array<juce::var> items;
            for (auto* child : element.getChildIterator())
            {
                if (! child->getTagName().equalsIgnoreCase ("item"))
                    continue;
                juce::var item;
                if (! convert (*child, item))
                    return false;
                items.add (std::move (item));
            }
            out = std::move (items);
            return true;
        }

        if (type == "object")
        {
            auto* object = new juce::DynamicObject();
            // out owns the object from here on, so an early return below does not leak it.
            out = juce::var (object);
            auto& properties = object->getProperties();
            for (auto* child : element.getChildIterator())
            {
                if (! child->getTagName().equalsIgnoreCase ("property"))
                    continue;
                const auto name = child->getStringAttribute ("name");
                if (name.isEmpty())
                    continue;
                for (auto* valueElement : child->getChildIterator())
                {
                    if (! valueElement->getTagName().equalsIgnoreCase ("value"))
                        continue;
                    juce::var member;
                    // The name goes through the table before the value is converted; a null result
                    // ends the whole conversion, not just this member.
                    const auto* identifier = names.find (name);
                    if (identifier == nullptr || ! convert (*valueElement, member))
                        return false;
                    properties.set (*identifier, std::move (member));
                    // Checked after the set, because a repeated name replaces its earlier value
                    // and does not raise the count.
                    if (properties.size() > limits.maxObjectMembers)
                        return false;
                    // The first value child decides; later ones are ignored, and a property
                    // without one adds no member.
                    break;
                }
            }
            return true;
        }

        // "void", a missing type and an unknown type all read as void and still succeed, so one
        // odd element does not cost its siblings.
        out = juce::var();
        return true;
    }

private:
    const JsonReader::Limits& limits;
    NameTable names;
};

// A JSON depth of 64 becomes 3 * 64 + 8 = 200 elements deep, and 8 MiB allows 1048576 elements;
// from 32 MiB on, the count stays at 4194304. The last two caps can be small because the form uses
// just the attributes type, value and name.
XmlReader::Limits xmlLimitsFor (const JsonReader::Limits& limits)
{
    // The XML form spends three elements per level of nesting and some twenty bytes per element.
    return { limits.maxBytes, 3 * limits.maxDepth + 8, (int) juce::jmin<size_t> (limits.maxBytes / 8, 1 << 22), 8, 16 };
}
}

// The tags "item", "property" and "value" must match those XmlToVar::convert looks for. The tag of
// the outermost element is free, as convert does not check it.
std::unique_ptr<juce::XmlElement> varToXmlElement (const juce::var& value, const juce::String& tagName)
{
    auto element = std::make_unique<juce::XmlElement> (tagName);

    if (value.isVoid())
    {
        element->setAttribute ("type", "void");
    }
    else if (value.isBool())
    {
        element->setAttribute ("type", "bool");
        element->setAttribute ("value", (bool) value ? "true" : "false");
    }
    else if (value.isInt())
    {
        element->setAttribute ("type", "int");
        element->setAttribute ("value", juce::String ((int) value));
    }
    else if (value.isInt64())
    {
        element->setAttribute ("type", "int64");
        element->setAttribute ("value", juce::String ((juce::int64) value));
    }
    else if (value.isDouble())
    {
        element->setAttribute ("type", "double");
        element->setAttribute ("value", fixedPointText ((double) value));
    }
    else if (value.isString())
    {
        element->setAttribute ("type", "string");
        element->addTextElement (value.toString());
    }
    else if (value.isArray())
    {
        element->setAttribute ("type", "array");
        // addChildElement takes ownership of the raw pointer, hence the release().
        for (const auto& item : *value.getArray())
            element->addChildElement (varToXmlElement (item, "item").release());
    }
    else if (auto* object = value.getDynamicObject())
    {
        element->setAttribute ("type", "object");
        for (const auto& property : object->getProperties())
        {
            auto* propertyElement = element->createNewChildElement ("property");
            propertyElement->setAttribute ("name", property.name.toString());
            propertyElement->addChildElement (varToXmlElement (property.value, "value").release());
        }
    }
    else
    {
        // Kinds with no form of their own, such as binary data, are stored as their text and come
        // back as strings.
        element->setAttribute ("type", "string");
        element->addTextElement (value.toString());
    }

    return element;
}

juce::var xmlElementToVar (const juce::XmlElement& element, const JsonReader::Limits& limits)
{
    juce::var result;
    return XmlToVar (limits).convert (element, result) ? result : juce::var();
}

juce::String formatVarText (const juce::var& value)
{
    // The XML writer ends its lines with CR LF itself. A line feed inside a string is content,
    // written as it is: turning it into CR LF would change the string read back.
    if (presetsFormat == 1)
        return varToXmlElement (value, "plainPresetManager")->toString();
    // JSON escapes a line feed inside a string, so changing raw line ends here cannot alter a
    // value.
    return withCrLfLineEnds (juce::JSON::toString (value, true, 15));
}

bool writeFormattedVarFile (const juce::File& file, const juce::var& value)
{
    const auto text = formatVarText (value);
    return GuardedFile::writeAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::var parseFormattedVarFile (const juce::File& file, const JsonReader::Limits& limits, GuardedFile::ReadProblem* problem)
{
    const auto bytes = GuardedFile::readBytes (file, limits.maxBytes, problem);
    if (! bytes)
        return {};
    return parseFormattedVarBytes (static_cast<const char*> (bytes->getData()), bytes->getSize(), limits);
}

juce::var parseFormattedVarBytes (const char* text, size_t numBytes, const JsonReader::Limits& limits,
                                  const juce::StringArray* openedMembers)
{
    if (presetsFormat == 1)
    {
        // The caps apply in two stages: XmlReader bounds size, depth and element count while
        // parsing, then xmlElementToVar bounds members and distinct names.
        if (const auto element = XmlReader::parse (text, numBytes, xmlLimitsFor (limits)))
            return xmlElementToVar (*element, limits);
        return {};
    }

    if (openedMembers != nullptr)
        return JsonHeaderReader::parse (text, numBytes, *openedMembers, limits);
    return JsonReader::parse (text, numBytes, limits);
}
}
