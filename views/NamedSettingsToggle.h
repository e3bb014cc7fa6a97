#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "views/SettingsToggle.h"

class ViewGlob;

// One row of the settings popup: a caption on the left and a switch in the right-most 230.
class NamedSettingsToggle : public juce::Component
{
public:
    NamedSettingsToggle (ViewGlob& viewGlob, juce::String caption);

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Where a row's caption and its right-hand control go, shared with SettingsLabel.
    static juce::Rectangle<int> captionArea (juce::Rectangle<int> bounds);
    static juce::Rectangle<int> controlArea (juce::Rectangle<int> bounds);
    static void drawCaption (juce::Graphics& g, const juce::String& caption, juce::Rectangle<int> bounds);

    const juce::String caption;
    SettingsToggle toggle;

private:
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NamedSettingsToggle)
};
