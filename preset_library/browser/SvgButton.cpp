/*
 * Parses an SVG once at construction and paints a freshly tinted copy of it each time, so the icon
 * follows the button's state and its two public colours.
 */
#include "preset_library/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
SvgButton::SvgButton (const juce::String& name, const void* svgData, size_t svgSize)
    : juce::Button (name),
      drawable (svgData != nullptr && svgSize > 0 ? juce::Drawable::createFromImageData (svgData, svgSize) : nullptr)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SvgButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    if (drawable == nullptr)
        return;

    const auto colour = highlighted || down ? overColour : normalColour;
    // Recolouring alters the drawable for good. Done on the original, it would leave no black or
    // white for the next state's colour to replace.
    auto copy = drawable->createCopy();
    copy->replaceColour (juce::Colours::white, colour);
    copy->replaceColour (juce::Colours::black, colour);
    copy->drawWithin (g, getLocalBounds().toFloat(),
                      juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}
}
