/*
 * Paints a black track with a rounded grey thumb, treating the bar as vertical: the thumb's start
 * and size are used as y and height.
 */
#include "preset_library/browser/ViewportLookAndFeel.h"

namespace plain_preset_manager::gui::presets
{
void ViewportLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool,
                                         int thumbStart, int thumbSize, bool, bool)
{
    g.setColour (juce::Colours::black);
    g.fillRect (x, y, juce::jmax (0, width), juce::jmax (0, height));

    // Three pixels stay free on each side, so a bar 12 wide gets a thumb 6 wide; at 6 or less just
    // the track is drawn.
    const int thumbWidth = width - 6;
    if (thumbWidth <= 0 || thumbSize <= 0)
        return;
    g.setColour (juce::Colour (90, 90, 90));
    g.fillRoundedRectangle ((float) (x + 3), (float) thumbStart, (float) thumbWidth, (float) thumbSize, 3.0f);
}
}
