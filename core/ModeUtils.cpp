/*
 * Resolves profile names and modes by scanning one small table from the front. The table is built
 * once and handed out by reference, so a lookup copies no rows. A miss is no error: both lookups
 * return a usable fallback.
 */
#include "core/ModeUtils.h"

const std::array<ModeUtils::Entry, ModeUtils::numModes>& ModeUtils::modes()
{
    // Built on first use, so no other static initialiser can see it half made.
    static const std::array<Entry, numModes> table {
        Entry { FLANGE_WARP, "FLANGE WARP", juce::Colour (255, 126, 178) },
        Entry { DEGRADE_WARP, "DEGRADE WARP", juce::Colour (107, 141, 241) },
        Entry { CLEAN_WARP, "CLEAN WARP", juce::Colour (255, 214, 137) },
        Entry { FILTER_SPAM, "FILTER SPAM", juce::Colour (183, 123, 251) },
        Entry { FAUXCODER, "FAUXCODER", juce::Colour (246, 140, 251) },
        Entry { LO_FIZZLY, "LO-FIZZLY", juce::Colour (251, 142, 112) },
        Entry { HARMO_NICER, "HARMO-NICER", juce::Colour (174, 241, 143) },
        Entry { TRADITIONAL, "TRADITIONAL", juce::Colour (255, 126, 178) },
        Entry { FILTER_SPAM_V2, "FILTER SPAM V2", juce::Colour (255, 126, 178) },
    };
    return table;
}

Mode ModeUtils::findMode (const juce::String& name)
{
    for (const auto& entry : modes())
        if (entry.name == name)
            return entry.mode;

    return FLANGE_WARP;
}

// TRADITIONAL and FILTER SPAM V2 share FLANGE WARP's colour, so a colour cannot be traced back to
// one mode.
juce::Colour ModeUtils::colourOf (Mode mode)
{
    for (const auto& entry : modes())
        if (entry.mode == mode)
            return entry.colour;

    // Matches findMode's fallback only while FLANGE WARP stays the first row.
    return modes().front().colour;
}
