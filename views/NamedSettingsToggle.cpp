/*
 * Lays out and draws a settings row inside a span inset by 96 on both sides, with the caption
 * starting at its left end and the switch at its right end. The geometry helpers are static and
 * work only from the bounds passed in, so a row of another type can line up with this one without
 * owning a toggle.
 */
#include "views/NamedSettingsToggle.h"

#include "toolkit/ViewGlob.h"

namespace
{
constexpr int sideInset = 96;
constexpr int controlWidth = 230;
}

NamedSettingsToggle::NamedSettingsToggle (ViewGlob& glob, juce::String captionText)
    : caption (std::move (captionText)), viewGlob (glob)
{
    toggle.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (toggle);
}

juce::Rectangle<int> NamedSettingsToggle::captionArea (juce::Rectangle<int> r)
{
    const int innerWidth = juce::jmax (r.getWidth() - 2 * sideInset, 0);
    return { r.getX() + sideInset, r.getY(), innerWidth, r.getHeight() };
}

juce::Rectangle<int> NamedSettingsToggle::controlArea (juce::Rectangle<int> r)
{
    // In a row 1000 wide at x 0 the inner width is 808 and the control runs from 674 to 904. Below
    // a row width of 422 the control shrinks with the row, and at 192 or less it is empty.
    const int innerWidth = juce::jmax (r.getWidth() - 2 * sideInset, 0);
    const int width = juce::jmin (innerWidth, controlWidth);
    return { r.getX() + sideInset + innerWidth - width, r.getY(), width, r.getHeight() };
}

void NamedSettingsToggle::drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> bounds)
{
    g.setColour (juce::Colour (218, 218, 218));
    g.setFont (ViewGlob::getFont (80.0f, ViewGlob::FontStyle::Semibold));
    g.drawText (text, captionArea (bounds), juce::Justification::left, true);
}

void NamedSettingsToggle::paint (juce::Graphics& g)
{
    drawCaption (g, caption, getLocalBounds());
}

void NamedSettingsToggle::resized()
{
    toggle.setBounds (controlArea (getLocalBounds()));
}
