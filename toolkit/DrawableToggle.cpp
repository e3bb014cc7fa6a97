/*
 * Wraps a JUCE button whose own toggle state is the one record of on or off: a click flips it and
 * reports through onToggle, while setState writes it directly.
 */
#include "toolkit/DrawableToggle.h"

DrawableToggle::DrawableToggle (std::unique_ptr<juce::Drawable> onDrawable, std::unique_ptr<juce::Drawable> offDrawable)
{
    button.setClickingTogglesState (true);
    // The button keeps copies.
    button.setImages (offDrawable.get(), nullptr, nullptr, nullptr, onDrawable.get());
    // Both background colours are transparent so that the pictures alone show the state.
    button.setColour (juce::DrawableButton::backgroundColourId, juce::Colours::transparentWhite);
    button.setColour (juce::DrawableButton::backgroundOnColourId, juce::Colours::transparentWhite);
    addAndMakeVisible (button);

    button.onClick = [this]
    {
        // JUCE flips the state before onClick runs, so this reads the new value.
        if (onToggle != nullptr)
            onToggle (button.getToggleState());
    };

    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    constructionTimer.reset();
}

DrawableToggle::~DrawableToggle() = default;

void DrawableToggle::setState (bool on)
{
    button.setToggleState (on, juce::dontSendNotification);
}

void DrawableToggle::resized()
{
    button.setBounds (getLocalBounds());
}
