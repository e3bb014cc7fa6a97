#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A link amount from -1 to 1, dragged sideways, drawn as a blue bar from the centre towards
// the value inside a blue frame, with a line marking zero.
class SimpleModComponentSlider : public juce::Slider
{
public:
    SimpleModComponentSlider();
    ~SimpleModComponentSlider() override = default;

    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE (SimpleModComponentSlider)
};
