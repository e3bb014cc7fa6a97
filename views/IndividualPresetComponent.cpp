/*
 * Draws one name in a single line after a fixed indent and reports a press through onClick, if one
 * is set.
 */
#include "views/IndividualPresetComponent.h"

#include "core/VeskUtils.h"
#include "toolkit/MyAssets.h"
#include "toolkit/ViewGlob.h"

IndividualPresetComponent::IndividualPresetComponent (juce::String nameToShow, ViewGlob& viewGlobToUse)
    : name (std::move (nameToShow)), viewGlob (viewGlobToUse)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IndividualPresetComponent::~IndividualPresetComponent() = default;

void IndividualPresetComponent::paint (juce::Graphics& g)
{
    // The clips come before the text, because a clip only affects what is drawn after it; with
    // both flags set, both apply.
    if (roundTop)
        VeskUtils::roundedClipTop (g, 32.0f);
    if (roundBottom)
        VeskUtils::roundedClipBottom (g, 32.0f);

    auto textArea = getLocalBounds();
    // A row 190 wide or less leaves the name an empty area.
    textArea.removeFromLeft (juce::jmin (textIndent, textArea.getWidth()));

    g.setColour (MyAssets::label1());
    g.setFont (ViewGlob::getFont (68.0f, ViewGlob::FontStyle::Semibold));
    g.drawText (name, textArea, juce::Justification::centredLeft, true);
}

void IndividualPresetComponent::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
