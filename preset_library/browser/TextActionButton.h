#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// A plain word button of the save overlay: its component name on a dark rounded plate that
// lights up under the pointer.
class TextActionButton : public juce::Button
{
public:
    explicit TextActionButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
}
