/*
 * Paints a folder name over a filled row and reports a press through onClick, on the way down and
 * not on release.
 */
#include "views/TempPresetSectionHeader.h"

#include "toolkit/ViewGlob.h"
#include "views/RoundedRowFill.h"

TempPresetSectionHeader::TempPresetSectionHeader (juce::String nameToShow, juce::Colour fill, juce::Colour text, ViewGlob& viewGlobToUse)
    : name (std::move (nameToShow)), colour (fill), textColour (text), viewGlob (viewGlobToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

TempPresetSectionHeader::~TempPresetSectionHeader() = default;

void TempPresetSectionHeader::paint (juce::Graphics& g)
{
    const auto b = getLocalBounds();
    g.setColour (colour);
    // The popup's resized sets both flags and then repaints, so the fill sees the current layout.
    RoundedRowFill::fill (g, b, isFirst, isLast);

    g.setColour (textColour);
    g.setFont (ViewGlob::getFont (78.0f, ViewGlob::FontStyle::Semibold));
    // The text keeps 130 clear on both sides; a header under 260 wide gets an empty text area, not
    // a negative one.
    g.drawText (name.toUpperCase(), juce::Rectangle<int> (b.getX() + 130, b.getY(), juce::jmax (0, b.getWidth() - 260), juce::jmax (0, b.getHeight())),
                juce::Justification::centredLeft, true);
}

void TempPresetSectionHeader::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
