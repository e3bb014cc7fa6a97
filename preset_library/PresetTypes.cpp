/*
 * Converts colour tags to the words stored on disk and back, and sets the format switch to start
 * as JSON.
 */
#include "preset_library/PresetTypes.h"

namespace plain_preset_manager::presets
{
int presetsFormat = 0;

juce::String toString (PresetColourTag tag)
{
    switch (tag)
    {
        case PresetColourTag::yellow: return "yellow";
        case PresetColourTag::orange: return "orange";
        case PresetColourTag::red:    return "red";
        // Falls to the final return, which also catches values outside the enum.
        case PresetColourTag::grey:   break;
    }
    return "grey";
}

PresetColourTag colourTagFromString (const juce::String& text)
{
    // " Red " still reads as red.
    const auto word = text.trim().toLowerCase();
    if (word == "yellow") return PresetColourTag::yellow;
    if (word == "orange") return PresetColourTag::orange;
    if (word == "red")    return PresetColourTag::red;
    return PresetColourTag::grey;
}
}
