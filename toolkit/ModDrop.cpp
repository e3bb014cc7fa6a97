/*
 * Draws a disc centred on the mouse while its flag is set.
 */
#include "toolkit/ModDrop.h"

void ModDrop::setIsShowing (bool shouldShow)
{
    dropIndicatorShown = shouldShow;
    // Repaints even when the flag is unchanged: paint reads the mouse position itself, so repeated
    // calls move the disc.
    repaint();
}

void ModDrop::paint (juce::Graphics& g)
{
    if (! dropIndicatorShown)
        return;

    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());

    if (! std::isfinite (mouse.x) || ! std::isfinite (mouse.y))
        return;

    g.setColour (juce::Colours::mediumaquamarine);
    g.fillEllipse (mouse.x - discDiameter * 0.5f, mouse.y - discDiameter * 0.5f, discDiameter, discDiameter);
}
