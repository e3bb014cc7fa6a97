#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ViewGlob;

// A settings row that shows a caption and a value where the switches of the other rows sit; a
// press anywhere on the row calls onClick.
class SettingsLabel : public juce::Component
{
public:
    SettingsLabel (ViewGlob& viewGlob, juce::String caption, juce::String value);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;
    const juce::String caption;
    const juce::String value;

private:
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsLabel)
};
