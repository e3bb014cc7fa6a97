#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ViewGlob;

// One name in a catalogue popup list; a press loads that entry. It draws no background: the
// list's fill shows through, clipped to the list's rounded corners on its first and last row.
class IndividualPresetComponent : public juce::Component
{
public:
    IndividualPresetComponent (juce::String name, ViewGlob& viewGlob);
    ~IndividualPresetComponent() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The name's text starts this far from the row's left edge.
    static constexpr int textIndent = 190;

    juce::String name;

private:
    ViewGlob& viewGlob;

public:
    std::function<void()> onClick;
    bool roundTop = false;
    bool roundBottom = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IndividualPresetComponent)
};
