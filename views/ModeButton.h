#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ViewGlob;

// One row of the profile popup: the profile's name in its colour on a dark block.
class ModeButton : public juce::Component
{
public:
    ModeButton (juce::String name, juce::Colour colour, ViewGlob& viewGlob);
    ~ModeButton() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void()> onClick;
    bool isFirst = false;
    bool isLast = false;

    const juce::String& getName() const noexcept { return name; }
    juce::Colour getColour() const noexcept { return colour; }

private:
    juce::String name;
    juce::Colour colour;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButton)
};
