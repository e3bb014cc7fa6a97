#include "core/ModesInit.h"
#include "core/MPF.h"

#include <cmath>

ModesInit::ModesInit()
{
    defaultValues = {
        { FLANGE_WARP, { 0.0f, 0.5f, 0.5f, 1.0f } },
        { CLEAN_WARP, { 0.0f, 0.5f, 1.0f, 0.0f } },
        { DEGRADE_WARP, { 0.3f, 0.8f, 0.5f, 0.0f } },
        { FAUXCODER, { 0.5f, 0.0f, 0.5f, 0.0f } },
        { FILTER_SPAM, { 0.8f, 0.5f, 0.5f, 0.0f } },
        { LO_FIZZLY, { 0.5f, 0.0f, 0.5f, 0.0f } },
        { HARMO_NICER, { 0.33f, 0.0f, 0.5f, 0.0f } },
        { TRADITIONAL, { 0.5f, 0.0f, 1.0f, 0.5f } },
        { FILTER_SPAM_V2, { 0.8f, 0.5f, 0.5f, 0.0f } },
    };
    rememberedValues = defaultValues;
}

Mode ModesInit::validMode (Mode mode)
{
    // A mode cast from an out-of-range number must not add a tenth slot.
    return (int) mode >= 0 && (int) mode < ModeUtils::numModes ? mode : FLANGE_WARP;
}

std::vector<float> ModesInit::getDefaultValuesForMode (Mode mode) const
{
    return defaultValues.at (validMode (mode));
}

std::vector<float> ModesInit::getCurrentModeMacroValues (Mode mode) const
{
    return rememberedValues.at (validMode (mode));
}

std::vector<float> ModesInit::onModeChange (Mode from, std::vector<float> values, Mode to)
{
    from = validMode (from);
    to = validMode (to);

    auto cleaned = defaultValues.at (from);
    for (size_t i = 0; i < cleaned.size() && i < values.size(); ++i)
        if (std::isfinite (values[i]))
            cleaned[i] = clampUnit (values[i]);

    // Reloading the profile in force (or another one of the same mode) remembers the live values
    // too, so whatever reads the memory right after a load sees them and not an older visit's.
    rememberedValues[from] = cleaned;
    return rememberedValues.at (to);
}

void ModesInit::resetToDefaults()
{
    rememberedValues = defaultValues;
}

void ModesInit::setRememberedValues (const MacroMemory& memory)
{
    for (const auto& [mode, values] : memory)
        if (validMode (mode) == mode && values.size() == (size_t) numMacros)
            rememberedValues[mode] = values;
}
