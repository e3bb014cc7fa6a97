/*
 * Paints a caption and a value with the geometry of NamedSettingsToggle, and forwards a press when
 * a handler is set.
 */
#include "views/SettingsLabel.h"

#include "toolkit/ViewGlob.h"
#include "views/NamedSettingsToggle.h"

SettingsLabel::SettingsLabel (ViewGlob& glob, juce::String captionText, juce::String valueText)
    : caption (std::move (captionText)), value (std::move (valueText)), viewGlob (glob)
{
}

void SettingsLabel::paint (juce::Graphics& g)
{
    // Must come before the value, which is drawn in the colour and font this call leaves set on g.
    NamedSettingsToggle::drawCaption (g, caption, getLocalBounds());
    g.drawText (value, NamedSettingsToggle::controlArea (getLocalBounds()), juce::Justification::centred, true);
}

void SettingsLabel::mouseDown (const juce::MouseEvent&)
{
    if (onClick != nullptr)
        onClick();
}
