#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/AnimatedKnob.h"
#include "toolkit/ControlParameter.h"
#include "toolkit/MyLabel.h"

class MPF;
class ViewGlob;

// An AnimatedKnob over a label strip that shows the parameter's upper-case name, or its value
// text while the knob is touched. The knob takes the top 606 units; the strip the bottom 80
// at most of what is left.
class AnimatedKnobWName : public juce::Component, public ControlParameter
{
public:
    static constexpr int knobHeight = 606;
    static constexpr int labelHeight = 80;

    AnimatedKnobWName (MPF& parameter, const juce::File& framesFolder, ViewGlob& viewGlob);
    ~AnimatedKnobWName() override;

    // Takes the parameter's current name (a profile renames the macros) and puts it back in
    // place of a value text; refreshes the knob.
    void refresh();

    void resized() override;
    int getControlParameterID() const override;

    MyLabel label;
    AnimatedKnob knob;

private:
    MPF& mpf;
    ViewGlob& viewGlob;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnimatedKnobWName)
};
