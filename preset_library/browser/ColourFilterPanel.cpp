/*
 * Draws the box one pixel inside the bounds on each side, so the outline stroke, centred on that
 * edge, is not clipped; sizes under two pixels shrink to zero.
 */
#include "preset_library/browser/ColourFilterPanel.h"

namespace plain_preset_manager::gui::presets
{
void ColourFilterPanel::paint (juce::Graphics& g)
{
    auto r = getLocalBounds().toFloat();
    r = r.withSizeKeepingCentre (juce::jmax (0.0f, r.getWidth() - 2.0f), juce::jmax (0.0f, r.getHeight() - 2.0f));
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (r, 6.0f);
    g.setColour (juce::Colours::darkgrey);
    g.drawRoundedRectangle (r, 6.0f, 1.0f);
}
}
