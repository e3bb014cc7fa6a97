/*
 * Splits its bounds into a name column and a remainder that goes to the wrapped component.
 * resized() and getTextArea() clamp the column width by the same rule, so a change to one must be
 * made in the other or text and slider could overlap.
 */
#include "toolkit/SimpleHorizontalSliderWName.h"

#include "toolkit/ViewGlob.h"

SimpleHorizontalSliderWName::SimpleHorizontalSliderWName (juce::Component* sliderToWrap, ViewGlob& context, juce::String nameToShow)
    : name (std::move (nameToShow)),
      displayText (name.toUpperCase()),
      wrapped (sliderToWrap),
      viewGlob (context)
{
    // A null slider is accepted: the wrapper then only draws its text.
    if (wrapped != nullptr)
        addAndMakeVisible (wrapped);
    constructionTimer.reset();
}

SimpleHorizontalSliderWName::~SimpleHorizontalSliderWName() = default;

void SimpleHorizontalSliderWName::resized()
{
    if (wrapped == nullptr)
        return;

    const auto bounds = getLocalBounds();
    const auto n = juce::jmax (0, juce::jmin (bounds.getWidth(), nameWidth));
    wrapped->setBounds (nameOnLeft ? bounds.withTrimmedLeft (n) : bounds.withTrimmedRight (n));
}

juce::Rectangle<int> SimpleHorizontalSliderWName::getTextArea() const
{
    const auto w = getWidth();
    const auto n = juce::jmax (0, juce::jmin (w, nameWidth));
    // The gap is taken out of the name column, on the side facing the slider. At width 500 with
    // the name on the right, n is 170 and the text runs from 350 to 500. A column narrower than
    // the gap gives a text width of 0, not a negative one.
    const auto gap = juce::jmin (n, textGap);
    return nameOnLeft ? juce::Rectangle<int> (0, 0, n - gap, getHeight())
                      : juce::Rectangle<int> (w - n + gap, 0, n - gap, getHeight());
}

void SimpleHorizontalSliderWName::paint (juce::Graphics& g)
{
    g.setFont (ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Medium));
    g.setColour (juce::Colour (218, 218, 218));
    g.drawText (displayText, getTextArea(), juce::Justification::centred, true);
}
