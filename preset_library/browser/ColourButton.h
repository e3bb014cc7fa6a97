#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetTypes.h"

#include <optional>

namespace plain_preset_manager::gui::presets
{
// A round button for a colour tag: a filled dot in the tag's colour, or, without a tag, a ring
// crossed by a slash that turns white while hovered, pressed or on. Clicks toggle its state.
class ColourButton : public juce::Button
{
public:
    ColourButton (const juce::String& name, std::optional<plain_preset_manager::presets::PresetColourTag> tag);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    static juce::Colour getColourForTag (plain_preset_manager::presets::PresetColourTag tag);

    juce::Colour colour { 119, 119, 119 };
    std::optional<plain_preset_manager::presets::PresetColourTag> tag;
};
}
