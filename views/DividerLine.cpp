/*
 * Fills its whole bounds with one rounded colour and lets mouse clicks pass through it.
 */
#include "views/DividerLine.h"

DividerLine::DividerLine()
{
    setInterceptsMouseClicks (false, false);
}

DividerLine::~DividerLine() = default;

void DividerLine::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (colour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
}
