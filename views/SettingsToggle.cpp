/*
 * Draws the switch at a fixed size around the centre of its bounds: a filled track with the knob
 * 36.5 to the right when on, an outlined one with the knob 36.5 to the left when off.
 */
#include "views/SettingsToggle.h"

void SettingsToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto c = getLocalBounds().toFloat().getCentre();
    const auto o = c - juce::Point<float> (73.0f, 39.5f);
    const juce::Colour accent (175, 153, 255);

    if (getToggleState())
    {
        g.setColour (accent);
        g.fillRoundedRectangle (o.x + 8.0f, o.y + 8.0f, 130.0f, 63.0f, 35.0f);
        g.setColour (juce::Colour (31, 31, 31));
        g.fillEllipse (c.x + 36.5f - 20.0f, c.y - 20.0f, 40.0f, 40.0f);
    }
    else
    {
        g.setColour (juce::Colour (218, 218, 218));
        // Half of the 8 thick line falls outside its path, so the inset of 4 makes the outline
        // fill 146 by 79.
        g.drawRoundedRectangle (o.x + 4.0f, o.y + 4.0f, 138.0f, 71.0f, 40.0f, 8.0f);
        g.setColour (accent);
        g.fillEllipse (c.x - 36.5f - 20.0f, c.y - 20.0f, 40.0f, 40.0f);
    }
}
