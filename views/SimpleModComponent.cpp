/*
 * Shows one link as a row of controls and writes edits back under the link's id. The slider and
 * the fine toggle together hold one amount: the constructor splits it between them and writeAmount
 * joins it again, so both must use the same factor of ten. Polarity and combination are written on
 * their own. The look-and-feel comes from the owner and must outlive the row.
 */
#include "views/SimpleModComponent.h"

#include "core/InterModulator.h"
#include "core/MPF.h"
#include "core/Parameters.h"
#include "toolkit/DecentFontSizeLAF.h"

#include <cmath>

SimpleModComponent::SimpleModComponent (const InterLink& link, Parameters& model, ViewGlob&, DecentFontSizeLAF& lookAndFeel)
    : parameters (model),
      linkId (link.id)
{
    for (auto* label : { &sourceLabel, &targetLabel })
    {
        label->setLookAndFeel (&lookAndFeel);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }
    // A link without a source or destination gets a blank label instead of a null dereference.
    sourceLabel.setText (link.source != nullptr ? link.source->name : juce::String(), juce::dontSendNotification);
    targetLabel.setText (link.destination != nullptr ? link.destination->getName (128) : juce::String(), juce::dontSendNotification);

    // An amount of 0.03 appears as 0.3 with the fine scale on, while 0.2 appears unchanged with it
    // off. The sign is kept, and an amount of zero also starts on the fine scale.
    const bool fine = std::abs (link.amount) < fineThreshold;
    amountSlider.setValue (fine ? 10.0 * link.amount : (double) link.amount, juce::dontSendNotification);
    fineToggle.setToggleState (fine, juce::dontSendNotification);
    amountSlider.onValueChange = [this] { writeAmount(); };
    // Switching the scale keeps the slider where it is and rescales the link.
    fineToggle.onClick = [this] { writeAmount(); };
    fineToggle.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (amountSlider);
    addAndMakeVisible (fineToggle);

    bipolarToggle.setToggleState (link.isBipolar, juce::dontSendNotification);
    bipolarToggle.setLookAndFeel (&lookAndFeel);
    bipolarToggle.onClick = [this] { parameters.setInterLinkBipolar (linkId, bipolarToggle.getToggleState()); };
    addAndMakeVisible (bipolarToggle);

    removeButton.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (removeButton);

    combineBox.addItem ("+", 1);
    combineBox.addItem ("*", 2);
    // JUCE reserves id 0 for no selection, so the ids start at 1; a type other than additive is
    // shown as "*".
    combineBox.setSelectedId (link.linkType != LinkType::additive ? 2 : 1, juce::dontSendNotification);
    combineBox.onChange = [this]
    {
        parameters.setInterLinkType (linkId, combineBox.getSelectedId() == 1 ? LinkType::additive : LinkType::multiplicative);
    };
    combineBox.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (combineBox);
}

SimpleModComponent::~SimpleModComponent()
{
    // Lists each control that was given the shared look-and-feel; amountSlider was not. A control
    // that gets it in the constructor must be added here as well.
    for (auto* c : std::initializer_list<juce::Component*> { &sourceLabel, &targetLabel, &fineToggle, &bipolarToggle, &removeButton, &combineBox })
        c->setLookAndFeel (nullptr);
}

void SimpleModComponent::writeAmount()
{
    const auto value = amountSlider.getValue();
    // With the slider at 0.3 this writes 0.03 on the fine scale and 0.3 off it, so the fine scale
    // reaches at most 0.1 either way.
    parameters.setInterLinkAmount (linkId, (float) (fineToggle.getToggleState() ? value * 0.1 : value));
}

void SimpleModComponent::resized()
{
    // Seven equal columns in the order listed below; a width of 705 gives 100 each and leaves 5
    // unused at the right.
    const int column = (int) ((float) getWidth() / 7.0f);
    auto area = getLocalBounds();
    for (auto* c : std::initializer_list<juce::Component*> { &sourceLabel, &targetLabel, &combineBox, &amountSlider, &fineToggle, &bipolarToggle, &removeButton })
        c->setBounds (area.removeFromLeft (juce::jmin (area.getWidth(), column)));
}
