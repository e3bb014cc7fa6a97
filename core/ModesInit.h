#pragma once

#include "core/ModeUtils.h"

#include <map>
#include <vector>

// The per-profile memory of the four profile macro values. Leaving a profile remembers the
// macros under it; entering one puts back what was remembered for it, or its defaults.
// Every one of the nine modes always holds exactly four values in both tables.
class ModesInit
{
public:
    static constexpr int numMacros = 4;
    using MacroMemory = std::map<Mode, std::vector<float>>;

    ModesInit();
    ~ModesInit() = default;

    std::vector<float> getDefaultValuesForMode (Mode mode) const;
    std::vector<float> getCurrentModeMacroValues (Mode mode) const;

    // Remembers `values` for `from` and returns the values remembered for `to` (for the same mode,
    // the values just remembered). Values are kept to 0..1; a missing or non-finite value takes the
    // default of `from`, so a slot always holds four usable values.
    std::vector<float> onModeChange (Mode from, std::vector<float> values, Mode to);

    // Forgets every remembered value (a host restore starts from the defaults).
    void resetToDefaults();

    // The whole memory, for the undo history to put back. Entries of unknown modes or without
    // four values are ignored; the other modes keep what they hold.
    MacroMemory getRememberedValues() const { return rememberedValues; }
    void setRememberedValues (const MacroMemory& memory);

private:
    static Mode validMode (Mode mode);

    MacroMemory rememberedValues;
    MacroMemory defaultValues;
};
