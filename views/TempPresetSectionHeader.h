/*
 * Holds a folder row's name and colours, fixed at construction, while the owner supplies the press
 * action and the position flags.
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ViewGlob;

// One coloured folder header of the catalogue preset popup; a press selects its section.
class TempPresetSectionHeader : public juce::Component
{
public:
    TempPresetSectionHeader (juce::String name, juce::Colour colour, juce::Colour textColour, ViewGlob& viewGlob);
    ~TempPresetSectionHeader() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent&) override;

    // May stay empty; a press then does nothing.
    std::function<void()> onClick;
    // Plain fields: changing them does not redraw, so the owner must call repaint afterwards.
    bool isFirst = false;
    bool isLast = false;

    // Hides Component::getName, so a call through a Component reference returns the component name
    // instead.
    const juce::String& getName() const noexcept { return name; }
    juce::Colour getColour() const noexcept { return colour; }
    juce::Colour getTextColour() const noexcept { return textColour; }

private:
    juce::String name;
    juce::Colour colour, textColour;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempPresetSectionHeader)
};
