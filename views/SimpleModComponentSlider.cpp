/*
 * Configures a continuous slider without a text box and replaces its rotary drawing with a bar
 * that grows from the middle.
 */
#include "views/SimpleModComponentSlider.h"

SimpleModComponentSlider::SimpleModComponentSlider()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle (juce::Slider::RotaryHorizontalDrag);
    setRange (-1.0, 1.0, 0.0);
    setSkewFactor (1.0);
    setMouseDragSensitivity (1600);
}

void SimpleModComponentSlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Maps -1 to 1 onto 0 to 1. At a width of 200, a value of 0.5 fills from 100 to 150 and -0.5
    // fills from 50 to 100.
    const auto p = (float) getValue() * 0.5f + 0.5f;

    g.setColour (juce::Colours::blue);
    const auto centre = w / 2.0f;
    const auto end = p * w;
    g.fillRect (juce::Rectangle<float> (juce::jmin (centre, end), 0.0f, std::abs (end - centre), h));
    g.drawRect (getLocalBounds(), 2);
    const auto zeroX = (float) (int) (w / 2.0f);
    g.drawLine (zeroX, 0.0f, zeroX, h);
}
