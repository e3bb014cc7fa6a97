#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"

#include <optional>

class ViewGlob;

// Places a slider beside a name column and draws the name there, or whatever text the view
// writes into displayText while the slider is touched (the view repaints the wrapper).
class SimpleHorizontalSliderWName : public juce::Component
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "simple hori w name" };

public:
    // The wrapped slider is not owned.
    SimpleHorizontalSliderWName (juce::Component* wrapped, ViewGlob& viewGlob, juce::String name);
    ~SimpleHorizontalSliderWName() override;

    // The gap between the text and the slider.
    static constexpr int textGap = 20;

    bool nameOnLeft = false;
    juce::String name;
    juce::String displayText;
    int nameWidth = 170;

    // Where the text is drawn, in local coordinates.
    juce::Rectangle<int> getTextArea() const;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::Component* wrapped;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimpleHorizontalSliderWName)
};
