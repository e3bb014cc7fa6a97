/*
 * Draws one owned icon and runs a callback on press; with a null icon the button paints nothing
 * but still takes clicks.
 */
#include "toolkit/MyDrawableButton.h"

MyDrawableButton::MyDrawableButton (std::unique_ptr<juce::Drawable> drawableToShow)
    : drawable (std::move (drawableToShow))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MyDrawableButton::~MyDrawableButton() = default;

void MyDrawableButton::paint (juce::Graphics& g)
{
    // Centred placement keeps the icon's proportions, so bounds of another shape leave margins.
    if (drawable != nullptr)
        drawable->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void MyDrawableButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
