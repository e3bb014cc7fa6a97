#include "views/ModulatorSourceTab.h"

#include "toolkit/ViewGlob.h"

ModulatorSourceTab::ModulatorSourceTab (int id, juce::String tabName, ViewGlob& context)
    : ModUX_Listener (context),
      name (std::move (tabName)),
      modulatorId (id)
{
}

void ModulatorSourceTab::dragging (int, juce::Point<int> screenPosition)
{
    // Whatever is being dragged: crossing the tab column opens each crossed source's editor.
    if (getScreenBounds().contains (screenPosition) && onClick)
        onClick();
}

void ModulatorSourceTab::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ModulatorSourceTab::mouseDrag (const juce::MouseEvent& e)
{
    viewGlob.modUX.modulationDragging (modulatorId, e.getScreenPosition());
}

void ModulatorSourceTab::mouseUp (const juce::MouseEvent& e)
{
    // Also after a plain press: the drop lands on the tab itself, where no control takes it.
    viewGlob.modUX.modulationDropped (modulatorId, e.getScreenPosition());
}

void ModulatorSourceTab::paint (juce::Graphics& g)
{
    g.setFont (ViewGlob::getFont (fontHeight, ViewGlob::FontStyle::Semibold));
    g.drawText (name, getLocalBounds(), juce::Justification::centred, true);
}
