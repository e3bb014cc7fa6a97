#include "core/PersistentState.h"
#include "guarded_io/JsonReader.h"
#include "core/VeskUtils.h"

namespace
{
    constexpr float defaultResizeRatio = 0.175f;
    // A window between a tenth and twice the 3728 x 5060 design size.
    constexpr float minResizeRatio = 0.05f;
    constexpr float maxResizeRatio = 2.0f;

    bool readBool (const juce::var& object, const char* key, bool fallback)
    {
        const auto& value = object[key];
        if (value.isBool())
            return (bool) value;
        if (value.isInt() || value.isInt64())
            return (juce::int64) value != 0;
        return fallback;
    }
}

void PersistentState::deserialize()
{
    resizeRatio = defaultResizeRatio;
    showWaveformVisualizer = true;
    showTooltips = true;
    safetyLimiter = true;
    lightTheme = false;

    const auto text = VeskUtils::readTextFile (file);
    const auto parsed = text ? VeskUtils::parseJson (*text) : juce::var();
    if (parsed.getDynamicObject() == nullptr)
        return;

    if (const auto ratio = JsonReader::finiteNumber (parsed["resizeRatio"]); ratio && *ratio >= minResizeRatio && *ratio <= maxResizeRatio)
        resizeRatio = (float) *ratio;

    showWaveformVisualizer = readBool (parsed, "showWaveformVisualizer", true);
    showTooltips = readBool (parsed, "showTooltips", true);
    safetyLimiter = readBool (parsed, "safetyLimiter", true);
    lightTheme = readBool (parsed, "lightTheme", false);
}

void PersistentState::serialize() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("resizeRatio", resizeRatio);
    object->setProperty ("showWaveformVisualizer", showWaveformVisualizer);
    object->setProperty ("showTooltips", showTooltips);
    object->setProperty ("safetyLimiter", safetyLimiter);
    object->setProperty ("lightTheme", lightTheme);

    VeskUtils::writeTextFile (file, juce::JSON::toString (juce::var (object), false, 15));
}

void PersistentState::load()
{
    if (file.existsAsFile())
        deserialize();
    else
        serialize();
}
