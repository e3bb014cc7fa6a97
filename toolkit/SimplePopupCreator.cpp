/*
 * Shows a gear button that toggles the popup, and stays on the theme repaint list from
 * construction to destruction.
 */
#include "toolkit/SimplePopupCreator.h"

#include "toolkit/ViewGlob.h"

SimplePopupCreator::SimplePopupCreator (ViewGlob& viewGlobToUse)
    : gearButton (viewGlobToUse.assets.gearIconSVG()), viewGlob (viewGlobToUse)
{
    addAndMakeVisible (gearButton);
    gearButton.onClick = [this] { togglePopup(); };
    viewGlob.addThemeChangeRepaintingComponent (this);
    constructionTimer.reset();
}

SimplePopupCreator::~SimplePopupCreator()
{
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

void SimplePopupCreator::resized()
{
    // The button keeps its size whatever the bounds: in 200 x 160 its corner lands at (40, 20),
    // and in bounds under 120 it overhangs evenly.
    const auto centre = getLocalBounds().toFloat().getCentre();
    gearButton.setBounds (juce::roundToInt (centre.x - gearSize / 2.0f), juce::roundToInt (centre.y - gearSize / 2.0f), gearSize, gearSize);
}
