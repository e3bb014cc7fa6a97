/*
 * Draws one of two icons, chosen at paint time through the activeState pointer. The button neither
 * owns nor changes that flag, so its owner must keep the bool alive and repaint after changing it.
 */
#include "preset_library/browser/EyeButton.h"

#include "PresetBrowserAssets.h"

namespace plain_preset_manager::gui::presets
{
EyeButton::EyeButton()
    : juce::Button ("Eye of the Tiger"),
      showIcon (juce::Drawable::createFromImageData (assets::Icon_PackShow_svg, (size_t) assets::Icon_PackShow_svgSize)),
      hideIcon (juce::Drawable::createFromImageData (assets::Icon_PackHide_svg, (size_t) assets::Icon_PackHide_svgSize))
{
    setInterceptsMouseClicks (true, true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EyeButton::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (bounds, 4.0f);

    if (activeState == nullptr)
        return;
    const auto& icon = *activeState ? showIcon : hideIcon;
    // The inset is four pixels but at most half the side, so a tiny button gives an empty area,
    // not a negative one; 27 by 20 leaves 19 by 12.
    if (icon != nullptr)
        icon->drawWithin (g, bounds.reduced (juce::jmin (4.0f, bounds.getWidth() / 2.0f), juce::jmin (4.0f, bounds.getHeight() / 2.0f)),
                          juce::RectanglePlacement::centred, 1.0f);
}
}
