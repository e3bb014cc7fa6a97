#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The on/off switch of a settings row: a 146 x 79 track with a round knob, centred in its bounds.
class SettingsToggle : public juce::ToggleButton
{
public:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
