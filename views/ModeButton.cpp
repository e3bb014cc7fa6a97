/*
 * Paints one row with its name in capitals and passes a press to the onClick callback its owner
 * sets; isFirst and isLast, also set from outside, choose which corners are rounded.
 */
#include "views/ModeButton.h"

#include "toolkit/ViewGlob.h"
#include "views/RoundedRowFill.h"

ModeButton::ModeButton (juce::String nameToShow, juce::Colour textColour, ViewGlob& viewGlobToUse)
    : name (std::move (nameToShow)), colour (textColour), viewGlob (viewGlobToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ModeButton::~ModeButton() = default;

void ModeButton::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.setColour (juce::Colour (31, 31, 31));
    RoundedRowFill::fill (g, b, isFirst, isLast);

    g.setColour (colour);
    g.setFont (ViewGlob::getFont (74.0f, ViewGlob::FontStyle::Semibold));
    // Insets of 130 on both sides keep the text centred, and a row narrower than 260 gets a zero
    // width instead of a negative one.
    g.drawText (name.toUpperCase(), juce::Rectangle<int> (b.getX() + 130, b.getY() + 8, juce::jmax (0, b.getWidth() - 260), juce::jmax (0, b.getHeight())),
                juce::Justification::centred, true);
}

void ModeButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
