#include "preset_library/FormattedVarFile.h"
#include "preset_library/PresetTypes.h"

#include <locale>
#include <sstream>

namespace plain_preset_manager::presets
{
namespace
{
// Fixed point with 17 digits after the point whatever locale the host set.
juce::String fixedPointText (double value)
{
    std::ostringstream stream;
    stream.imbue (std::locale::classic());
    stream.setf (std::ios::fixed, std::ios::floatfield);
    stream.precision (17);
    stream << value;
    return juce::String (stream.str());
}
}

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
        element->setAttribute ("type", "string");
        element->addTextElement (value.toString());
    }

    return element;
}

juce::var xmlElementToVar (const juce::XmlElement& element)
{
    const auto type = element.getStringAttribute ("type");

    if (type == "bool")
        return element.getStringAttribute ("value").equalsIgnoreCase ("true");
    if (type == "int")
        return element.getIntAttribute ("value", 0);
    if (type == "int64")
        return element.getStringAttribute ("value").getLargeIntValue();
    if (type == "double")
        return element.getDoubleAttribute ("value", 0.0);
    if (type == "string")
        return element.getAllSubText();

    if (type == "array")
    {
        juce::Array<juce::var> items;
        for (auto* child : element.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("item"))
                items.add (xmlElementToVar (*child));
        return items;
    }

    if (type == "object")
    {
        auto* object = new juce::DynamicObject();
        const juce::var result (object);
        for (auto* child : element.getChildIterator())
        {
            if (! child->getTagName().equalsIgnoreCase ("property"))
                continue;
            const auto name = child->getStringAttribute ("name");
            if (name.isEmpty())
                continue;
            for (auto* valueElement : child->getChildIterator())
            {
                if (valueElement->getTagName().equalsIgnoreCase ("value"))
                {
                    object->setProperty (name, xmlElementToVar (*valueElement));
                    break;
                }
            }
        }
        return result;
    }

    return {};
}

juce::String formatVarText (const juce::var& value)
{
    // The XML writer ends its lines with CR LF itself. A line feed inside a string is content,
    // written as it is: turning it into CR LF would change the string read back.
    if (presetsFormat == 1)
        return varToXmlElement (value, "plainPresetManager")->toString();
    return withCrLfLineEnds (juce::JSON::toString (value, true, 15));
}

bool writeFormattedVarFile (const juce::File& file, const juce::var& value)
{
    const auto text = formatVarText (value);
    return writeFileAtomically (file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::var parseFormattedVarFile (const juce::File& file, size_t maxBytes)
{
    const auto text = readRegularTextFile (file, maxBytes);
    if (! text)
        return {};

    if (presetsFormat == 1)
    {
        if (auto element = parseXmlWithNestingLimit (*text))
            return xmlElementToVar (*element);
        return {};
    }

    return parseJsonWithNestingLimit (*text);
}
}
