/*
 * Draws the button's name beside an arrow tinted to match the text. The icon is parsed once in the
 * constructor and tinted on a fresh copy at each paint.
 */
#include "preset_library/browser/DialogActionButton.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"

namespace plain_preset_manager::gui::presets
{
DialogActionButton::DialogActionButton (const juce::String& name)
    : juce::Button (name),
      icon (juce::Drawable::createFromImageData (assets::Icon_Right_svg, (size_t) assets::Icon_Right_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void DialogActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool lit = highlighted || down;
    const auto colour = lit ? juce::Colour (101, 255, 130) : juce::Colours::white;
    const int w = getWidth(), h = getHeight();

    g.setColour (colour);
    g.setFont (BrowserFont::get (22.0f));
    // The text starts at 12 whether lit or not, leaving the arrow's ten-pixel column free, so it
    // does not shift on hover.
    g.drawText (getName(), juce::Rectangle<int> (12, 0, juce::jmax (0, w - 24), h), juce::Justification::centredLeft, true);

    if (icon != nullptr)
    {
        // replaceColour changes the drawable itself; tinting the original would leave no source
        // colours to match at the next paint.
        auto copy = icon->createCopy();
        for (auto from : { juce::Colour (128, 128, 128), juce::Colours::white, juce::Colours::black })
            copy->replaceColour (from, colour);
        copy->drawWithin (g, juce::Rectangle<float> (0.0f, (float) (h / 2 - 4), 10.0f, 10.0f),
                          juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, lit ? 1.0f : 0.0f);
    }
}
}
