#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// A button that draws one SVG icon, centred and only ever shrunk, with the icon's white and
// black recoloured to a resting or a highlight colour. Data that does not parse gives a button
// that paints nothing and still clicks.
class SvgButton : public juce::Button
{
public:
    SvgButton (const juce::String& name, const void* svgData, size_t svgSize);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const juce::Drawable* getDrawable() const noexcept { return drawable.get(); }

    juce::Colour normalColour { 119, 119, 119 };
    juce::Colour overColour { juce::Colours::white };

private:
    std::unique_ptr<juce::Drawable> drawable;
};
}
