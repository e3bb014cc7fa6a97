/*
 * Gives a slider the shared starting state of parameter controls.
 */
#include "toolkit/ParameterSliderSetup.h"

void ParameterSliderSetup::apply (juce::Slider& slider, juce::Slider::SliderStyle style, double interval)
{
    slider.setSliderStyle (style);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of -0.5 becomes 0, a continuous range.
    slider.setRange (0.0, 1.0, juce::jmax (0.0, interval));
    slider.setMouseDragSensitivity (dragSensitivity);
}
