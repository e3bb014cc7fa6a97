#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"

#include <functional>
#include <optional>

class ViewGlob;

// A line of text in the interface font, in a solid colour or a gradient, cut with an ellipsis
// when it does not fit; acts on mouse down.
class MyLabel : public juce::Component
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "myLabel" };

public:
    MyLabel (juce::String text, ViewGlob& viewGlob);
    ~MyLabel() override;

    // Each repaints.
    void setText (juce::String newText);
    void setFontSize (float newFontSize);
    void setJustification (juce::Justification newJustification);

    // Taken at the next repaint.
    void setColor (juce::Colour newColour);
    void setGradientFill (juce::ColourGradient newGradient);

    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;

private:
    ViewGlob& viewGlob;
    juce::String text;
    juce::Colour colour { 30, 30, 30 };
    juce::ColourGradient gradient;
    bool useGradient = false;
    juce::Justification justification = juce::Justification::centred;
    float fontSize = 70.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyLabel)
};
