#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// A pack card's show/hide switch: an open eye while the pack is shown in the lists, a crossed-out
// eye while it is hidden, on a small black plate.
class EyeButton : public juce::Button
{
public:
    EyeButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::unique_ptr<juce::Drawable> showIcon;
    std::unique_ptr<juce::Drawable> hideIcon;
    const bool* activeState = nullptr;
};
}
