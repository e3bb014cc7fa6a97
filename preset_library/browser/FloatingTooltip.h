#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// The browser's hover label: a black rounded box with one line of white text. It never takes
// the pointer, so the control beneath it keeps receiving it.
class FloatingTooltip : public juce::Component
{
public:
    FloatingTooltip();
    void paint (juce::Graphics& g) override;

    juce::String text;
    float fontScale = 0.6f;
};
}
