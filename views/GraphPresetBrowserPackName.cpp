/*
 * Draws a folder's name as a clickable tab and passes a press on to onClick, if one is set. The
 * selected state is only read while painting, so whoever changes it must also repaint the tab.
 */
#include "views/GraphPresetBrowserPackName.h"

#include "toolkit/ViewGlob.h"

GraphPresetBrowserPackName::GraphPresetBrowserPackName (juce::String folderName, ViewGlob& context)
    : name (std::move (folderName)), viewGlob (context)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

GraphPresetBrowserPackName::~GraphPresetBrowserPackName() = default;

void GraphPresetBrowserPackName::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}

juce::Rectangle<int> GraphPresetBrowserPackName::textBox (int width, int height)
{
    width = juce::jmax (0, width);
    // A tab 623 wide writes its name in the 449 from x = 174; one of 174 or less gets an empty
    // box.
    const int indent = juce::jmin (width, 174);
    return { indent, 0, width - indent, juce::jmax (0, height) };
}

void GraphPresetBrowserPackName::paint (juce::Graphics& g)
{
    g.setColour (isSelected ? ModeUtils::colourOf (viewGlob.currentMode) : MyAssets::label1());
    g.setFont (ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold));
    g.drawText (name.toUpperCase(), textBox (getWidth(), getHeight()), juce::Justification::centredLeft, true);
}
