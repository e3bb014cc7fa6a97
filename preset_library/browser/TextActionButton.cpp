/*
 * Paints the component's name on a rounded plate, with plate and text switching together between a
 * resting and a lit pair of colours.
 */
#include "preset_library/browser/TextActionButton.h"

#include "preset_library/browser/BrowserFont.h"

namespace plain_preset_manager::gui::presets
{
TextActionButton::TextActionButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void TextActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // Pressed counts as lit too, so the plate stays bright while the button is held down.
    const bool lit = highlighted || down;
    g.setColour (lit ? juce::Colour (52, 52, 52) : juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);
    g.setColour (lit ? juce::Colours::white : juce::Colour (184, 184, 184));
    g.setFont (BrowserFont::get (22.0f));
    // The final true shortens a name that is too wide with an ellipsis.
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
}
}
