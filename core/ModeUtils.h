#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The nine profile identities. A profile's identity picks its colour and artwork and the slot of
// its remembered macro values.
enum Mode : int
{
    FLANGE_WARP = 0,
    CLEAN_WARP = 1,
    DEGRADE_WARP = 2,
    FAUXCODER = 3,
    FILTER_SPAM = 4,
    LO_FIZZLY = 5,
    HARMO_NICER = 6,
    TRADITIONAL = 7,
    FILTER_SPAM_V2 = 8
};

struct ModeUtils
{
    static constexpr int numModes = 9;

    struct Entry
    {
        Mode mode;
        juce::String name;
        juce::Colour colour;
    };

    // The table in display order (which is not the enum's order).
    static const std::array<Entry, numModes>& modes();

    // The mode of the first table name equal to `name` (case-sensitive); FLANGE WARP when none
    // is, so user profiles and the "v2" profiles count as FLANGE WARP.
    static Mode findMode (const juce::String& name);

    // A view's colour for a mode: its table entry's, the first entry's for a mode not in the table.
    static juce::Colour colourOf (Mode mode);

    // Every mode, for walking all slots of a per-mode table.
    static constexpr std::array<Mode, numModes> allModes { FLANGE_WARP, CLEAN_WARP, DEGRADE_WARP, FAUXCODER, FILTER_SPAM,
                                                           LO_FIZZLY, HARMO_NICER, TRADITIONAL, FILTER_SPAM_V2 };
};
