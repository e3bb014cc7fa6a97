#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// The dark rounded box behind a row of colour buttons; its owner places the buttons.
class ColourFilterPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;
    void resized() override {}
};
}
