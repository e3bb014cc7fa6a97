/*
 * Ties a switch to an effect's atomic on flag and builds a knob for each non-null parameter. A
 * click stores the switch's state in the flag, and refresh copies the flag back into the switch.
 * The flag and the parameters are held by plain pointer or reference, so they must outlive the
 * view.
 */
#include "views/OptionalFXView.h"

#include "core/MPF.h"

OptionalFXView::OptionalFXView (OptionalFX effect, ViewGlob& viewGlob)
    : lookAndFeel (viewGlob),
      onFlag (effect.isOnFlag),
      mpfs (std::move (effect.mpfs))
{
    onOffToggle.setLookAndFeel (&lookAndFeel);
    refresh();
    onOffToggle.onClick = [this]
    {
        if (onFlag != nullptr)
            onFlag->store (onOffToggle.getToggleState());
    };
    addAndMakeVisible (onOffToggle);

    for (auto* mpf : mpfs)
    {
        if (mpf == nullptr)
            continue;
        knobs.push_back (std::make_unique<BasicKnob> (*mpf, viewGlob, nullptr));
        addAndMakeVisible (*knobs.back());
    }
}

OptionalFXView::~OptionalFXView()
{
    // Detaches the switch from lookAndFeel, a member of this view, before either is destroyed.
    onOffToggle.setLookAndFeel (nullptr);
}

void OptionalFXView::refresh()
{
    onOffToggle.setToggleState (onFlag != nullptr && onFlag->load(), juce::dontSendNotification);
}

void OptionalFXView::resized()
{
    auto area = getLocalBounds();
    onOffToggle.setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), switchWidth)));

    if (knobs.empty())
        return;

    // Divides by the knobs built, not by mpfs, which may hold nulls. At a width of 390, four knobs
    // share 300 and get 75 each.
    const int knobWidth = (int) ((float) area.getWidth() / (float) knobs.size());
    for (auto& knob : knobs)
        knob->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), knobWidth)));
}
