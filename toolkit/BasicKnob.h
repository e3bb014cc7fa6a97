#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/ModUX_Listener.h"
#include "toolkit/PolledSliderAttachment.h"
#include "toolkit/RepaintCondition.h"

class MPF;

// A compact knob drawn with vectors: a range ring, the value ring, the modulation ring between
// the value and the last modulated value the audio thread published, a position dot, and the
// name and numeric value to its right. Its view's clock repaints it when the modulated value the
// audio thread publishes moves, so the modulation ring follows the audio. Dropping a modulation
// source on it routes that source onto the parameter, even while a parent is hidden.
class BasicKnob : public juce::Component, public ModUX_Listener, public RepaintCondition, private juce::Slider::Listener
{
public:
    // Takes the mouse like any juce::Slider; its owner draws.
    class ValueOnlySlider : public juce::Slider
    {
    public:
        void paint (juce::Graphics&) override {}
    };

    // The width kept for the texts at least.
    static constexpr int textStripWidth = 270;

    BasicKnob (MPF& parameter, ViewGlob& viewGlob, juce::UndoManager* undoManager);
    ~BasicKnob() override;

    // A real-unit value in fixed point with more decimals the smaller it is (100 reads 100.00,
    // -12.5 reads -12.500, 0.001 reads 0.00100).
    static juce::String formatValue (float realValue);

    const juce::String& getValueText() const noexcept { return valueText; }
    const juce::String& getName() const noexcept { return name; }
    juce::Slider& getSlider() noexcept { return slider; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool needsRepaint() override;

    void dragging (int, juce::Point<int>) override {}
    void dropped (int sourceId, juce::Point<int> screenPosition) override;

private:
    void sliderValueChanged (juce::Slider*) override;
    int knobSide() const;

    MPF& mpf;
    ValueOnlySlider slider;
    juce::String name;
    juce::String valueText;
    PolledSliderAttachment attachment;
    float paintedModulation = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BasicKnob)
};
