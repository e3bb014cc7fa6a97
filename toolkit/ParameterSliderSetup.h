#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// How every slider bound to a parameter starts: the parameter's normalised range 0..1 on the
// given step (none below 0), no text box (the widget draws its own value), and one drag
// sensitivity for all of them.
struct ParameterSliderSetup
{
    static constexpr int dragSensitivity = 1600;

    static void apply (juce::Slider& slider, juce::Slider::SliderStyle style, double interval = 0.0);
};
