/*
 * These helpers turn free text and loosely typed JSON values into forms the library can rely on:
 * file names, text properties, objects that surely exist, and comparable names. They share no
 * state and call one another only in two chains, ensureChildObject through ensureObject and
 * compareNamesNaturally through naturalKey. Pointers returned into a var stay usable only while
 * that var still holds the object.
 */
#include "preset_library/PresetLibraryHelpers.h"

namespace plain_preset_manager::presets
{
juce::String sanitiseFileName (juce::String name)
{
    name = name.trim();
    if (name.isEmpty() || name == "." || name == "..")
        return "Untitled";

    static const juce::String forbidden ("\\/:*?\"<>|");

    juce::String result;
    result.preallocateBytes (name.getNumBytesAsUTF8());
    size_t bytes = 0;
    bool first = true;

    // The trimmed name has at least one character here, so the result is not empty. "~a:b" becomes
    // "_a_b".
    for (auto p = name.getCharPointer(); ! p.isEmpty(); first = false)
    {
        auto c = p.getAndAdvance();
        if (c < 0x20 || c == 0x7f || forbidden.containsChar (c) || (first && c == '~'))
            c = '_';

        const auto size = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        // With 199 bytes used, a character of 3 bytes would make 202, so the loop stops and the
        // name ends at 199 bytes.
        if (bytes + size > (size_t) maxFileNameBytes)
            break;
        bytes += size;
        result += juce::String::charToString (c);
    }

    return result;
}

juce::String readStringProperty (const juce::var& value, const juce::Identifier& key, const juce::String& defaultValue)
{
    if (auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty (key))
        if (const auto& property = object->getProperty (key); ! property.isVoid())
            return property.toString();
    return defaultValue;
}

juce::DynamicObject* ensureObject (juce::var& value)
{
    // A JSON array is a DynamicObject-less var, but isObject() is true for it: test the object.
    if (value.getDynamicObject() == nullptr)
        value = juce::var (new juce::DynamicObject());
    return value.getDynamicObject();
}

juce::DynamicObject* ensureChildObject (juce::var& value, const juce::Identifier& key)
{
    // Whatever stood under the key as text, a number or an array is replaced by an empty object.
    auto* object = ensureObject (value);
    if (object->getProperty (key).getDynamicObject() == nullptr)
        object->setProperty (key, juce::var (new juce::DynamicObject()));
    return object->getProperty (key).getDynamicObject();
}

int indexOfPackNameIgnoreCase (const juce::StringArray& names, const juce::String& name)
{
    const auto wanted = name.trim();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].trim().equalsIgnoreCase (wanted))
            return i;
    return -1;
}

namespace
{
// Case folded as compareIgnoreCase folds; each run of digits becomes its length without
// leading zeros (six digits) and then those digits, so plain comparison of two keys compares
// the numbers by value.
juce::String naturalKey (const juce::String& name)
{
    juce::String key;
    key.preallocateBytes ((size_t) name.getNumBytesAsUTF8() + 16);
    auto p = name.getCharPointer();
    while (! p.isEmpty())
    {
        if (*p < '0' || *p > '9')
        {
            key += juce::CharacterFunctions::toUpperCase (p.getAndAdvance());
            continue;
        }
        juce::String digits;
        while (*p >= '0' && *p <= '9')
            digits += p.getAndAdvance();
        digits = digits.trimCharactersAtStart ("0");
        // "Pack 2" gives "PACK 0000012" and "Pack 10" gives "PACK 00000210": the lengths 000001
        // and 000002 decide. A lone "0" gives the length 000000 and no digits.
        key << juce::String (digits.length()).paddedLeft ('0', 6) << digits;
    }
    return key;
}
}

int compareNamesNaturally (const juce::String& a, const juce::String& b)
{
    // "Take 7" and "Take 007" have equal keys, so the plain comparison below decides between them.
    if (const int natural = naturalKey (a).compare (naturalKey (b)); natural != 0)
        return natural;
    return a.compareIgnoreCase (b);
}
}
