#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// A dialog button that draws its component name, with a small arrow at its left edge while the
// pointer is over it or it is pressed.
class DialogActionButton : public juce::Button
{
public:
    explicit DialogActionButton (const juce::String& name);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::unique_ptr<juce::Drawable> icon;
};
}
