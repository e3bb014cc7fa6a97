/*
 * Keeps the interface settings in a JSON file that several instances share. load() fills the
 * record from the file, or creates the file from the record when there is none. save() changes one
 * setting by running deserialize() and serialize() on a scratch record, and only there is the lock
 * taken. serialize() on its own writes all five settings, so it would undo what other instances
 * have stored since this record was read.
 */
#include "core/PersistentState.h"
#include "core/VeskUtils.h"
#include "preset_library/LibraryLock.h"

#include <cmath>

namespace
{
    // Another instance holds the lock only for one read and one write.
    constexpr int lockTimeoutMs = 2000;

    bool readBool (const juce::var& object, const char* key, bool fallback)
    {
        const auto& value = object[key];
        return value.isVoid() || value.isUndefined() ? fallback : (bool) value;
    }

    juce::File lockFileFor (const juce::File& settings)
    {
        // "config" gives ".config.lock" beside it; writes replace the settings file itself, so the
        // lock needs a name of its own.
        return settings.getSiblingFile ("." + settings.getFileName() + ".lock");
    }
}

float PersistentState::safeResizeRatio (double ratio)
{
    // NaN has to be caught here: it fails both comparisons in jlimit and would pass through
    // unchanged. Infinity gives 0.175, while 1.7 is held to 1.
    if (! std::isfinite (ratio) || ratio <= 0.0)
        return defaultResizeRatio;
    return (float) juce::jlimit ((double) minResizeRatio, (double) maxResizeRatio, ratio);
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
    // A missing file, broken JSON or a top-level array ends here with the defaults set above.
    if (parsed.getDynamicObject() == nullptr)
        return;

    if (const auto& ratio = parsed["resizeRatio"]; ! ratio.isVoid() && ! ratio.isUndefined())
        resizeRatio = safeResizeRatio ((double) ratio);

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

void PersistentState::save (Field field) const
{
    // Without the lock (a folder that cannot be written) the write is tried all the same: it
    // fails there too, and a reader never sees a half file (writes replace the file whole).
    const plain_preset_manager::presets::LibraryLock lock (lockFileFor (file), lockTimeoutMs);

    // Read only once the lock is held: otherwise two instances could start from the same old file,
    // and the later write would revert the earlier one.
    PersistentState current;
    current.file = file;
    current.deserialize();

    switch (field)
    {
        case Field::resizeRatio:            current.resizeRatio = resizeRatio; break;
        case Field::showWaveformVisualizer: current.showWaveformVisualizer = showWaveformVisualizer; break;
        case Field::showTooltips:           current.showTooltips = showTooltips; break;
        case Field::safetyLimiter:          current.safetyLimiter = safetyLimiter; break;
        case Field::lightTheme:             current.lightTheme = lightTheme; break;
    }

    current.serialize();
}

void PersistentState::load()
{
    // A file that exists but does not parse is left untouched, and the record holds the defaults.
    if (file.existsAsFile())
        deserialize();
    else
        serialize();
}
