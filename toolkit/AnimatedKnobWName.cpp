/*
 * Couples a knob to a label through two callbacks: while the knob is touched its paint sends value
 * texts to the label, and the end of the touch calls refresh, which puts the name back.
 */
#include "toolkit/AnimatedKnobWName.h"

#include "core/MPF.h"
#include "toolkit/ViewGlob.h"

AnimatedKnobWName::AnimatedKnobWName (MPF& parameter, const juce::File& framesFolder, ViewGlob& context)
    : label (parameter.getMyName(), context),
      knob (parameter, context, framesFolder,
            [this] (juce::String text)
            {
                // The knob sends its text at each paint while touched, so an unchanged one is
                // dropped here.
                if (text != label.getText())
                    label.setText (std::move (text));
            },
            [this] { refresh(); }),
      mpf (parameter),
      viewGlob (context)
{
    addAndMakeVisible (knob);
    addAndMakeVisible (label);
    label.setJustification (juce::Justification::centred);
    refresh();
    label.setFontSize (70.0f);
}

AnimatedKnobWName::~AnimatedKnobWName() = default;

void AnimatedKnobWName::refresh()
{
    name = mpf.getMyName();
    label.setText (name.toUpperCase());
    knob.refresh();
    repaint();
}

void AnimatedKnobWName::resized()
{
    const auto bounds = getLocalBounds();
    const auto knobH = juce::jmin (bounds.getHeight(), knobHeight);
    knob.setBounds (bounds.withHeight (knobH));

    // At height 660 the strip gets the 54 left over; at 700 it gets 80 at the bottom, with a gap
    // of 14 above it.
    const auto stripH = juce::jmax (0, juce::jmin (bounds.getHeight() - knobH, labelHeight));
    label.setBounds (bounds.withTrimmedTop (bounds.getHeight() - stripH));

    const auto w = (float) label.getWidth();
    juce::ColourGradient fill (juce::Colours::black, w / 2.0f, -350.0f, juce::Colour (218, 218, 218), w / 2.0f, 70.0f, true);
    fill.addColour (0.86, juce::Colour (150, 150, 150));
    fill.addColour (0.9, juce::Colour (190, 190, 190));
    label.setGradientFill (fill);
}

int AnimatedKnobWName::getControlParameterID() const
{
    return hostIndexOf (mpf);
}
