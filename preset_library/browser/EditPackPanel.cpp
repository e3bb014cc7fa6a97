/*
 * Stacks the four action buttons from top to bottom and draws each as centred text that inverts to
 * white on grey while hovered or pressed. The panel attaches no click handlers; its owner sets
 * onClick on the public buttons.
 */
#include "preset_library/browser/EditPackPanel.h"

#include "preset_library/browser/BrowserFont.h"

namespace plain_preset_manager::gui::presets
{
EditPackPanel::EditPackButton::EditPackButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EditPackPanel::EditPackButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const juce::Colour grey (153, 153, 153);
    if (highlighted || down)
    {
        g.fillAll (grey);
        g.setColour (juce::Colours::white);
    }
    else
    {
        g.setColour (grey);
    }
    g.setFont (BrowserFont::get (20.0f));
    g.drawFittedText (getName(), getLocalBounds(), juce::Justification::centred, 1);
}

EditPackPanel::EditPackPanel()
{
    for (auto* b : { &renameButton, &imageButton, &exportButton, &deleteButton })
        addAndMakeVisible (b);
}

void EditPackPanel::resized()
{
    const int q = proportionOfHeight (0.25f);
    auto r = getLocalBounds();
    // Capping at the height left absorbs rounding: a height of 112 gives four rows of 28, while
    // 110 gives three of 28 and a last one of 26.
    for (auto* b : { &renameButton, &imageButton, &exportButton, &deleteButton })
        b->setBounds (r.removeFromTop (juce::jmin (q, r.getHeight())));
}
}
