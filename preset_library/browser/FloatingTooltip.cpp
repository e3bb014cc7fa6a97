/*
 * Draws the label with a font sized from the box, so the owner sets the text size through the
 * component's height: 22 pixels leave an inner height of 20 and, at scale 0.6, a font of 12.
 */
#include "preset_library/browser/FloatingTooltip.h"

#include "preset_library/browser/BrowserFont.h"

namespace plain_preset_manager::gui::presets
{
FloatingTooltip::FloatingTooltip()
{
    setInterceptsMouseClicks (false, false);
}

void FloatingTooltip::paint (juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat();
    r = r.withSizeKeepingCentre (juce::jmax (0.0f, r.getWidth() - 2.0f), juce::jmax (0.0f, r.getHeight() - 2.0f));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
    g.setFont (BrowserFont::get (r.getHeight() * fontScale));
    g.drawText (text, r, juce::Justification::centred, true);
}
}
