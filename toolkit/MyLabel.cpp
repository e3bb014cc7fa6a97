/*
 * Draws one string from stored text, font size, justification and fill, all read afresh at each
 * paint.
 */
#include "toolkit/MyLabel.h"

#include "toolkit/ViewGlob.h"

MyLabel::MyLabel (juce::String textToShow, ViewGlob& viewGlobToUse)
    : viewGlob (viewGlobToUse), text (std::move (textToShow))
{
    // Ends the timer that began with the first member's initialisation, so it covers construction
    // and not the label's lifetime.
    constructionTimer.reset();
}

MyLabel::~MyLabel() = default;

void MyLabel::setText (juce::String newText)
{
    text = std::move (newText);
    repaint();
}

void MyLabel::setFontSize (float newFontSize)
{
    fontSize = newFontSize;
    repaint();
}

void MyLabel::setJustification (juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

void MyLabel::setColor (juce::Colour newColour)
{
    colour = newColour;
}

void MyLabel::setGradientFill (juce::ColourGradient newGradient)
{
    // The gradient's points are in the label's own coordinates and do not follow a resize. From
    // here on paint uses it in place of the solid colour, even after a later setColor.
    gradient = std::move (newGradient);
    useGradient = true;
}

void MyLabel::paint (juce::Graphics& g)
{
    if (useGradient)
        g.setGradientFill (gradient);
    else
        g.setColour (colour);

    g.setFont (viewGlob.getFont (fontSize, ViewGlob::FontStyle::Semibold));
    g.drawText (text, getLocalBounds().toFloat(), justification, true);
}

void MyLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
