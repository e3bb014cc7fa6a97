#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ViewGlob;

// A folder tab of the shape popup: the folder's name in upper case, in the profile's colour
// while its folder is shown.
class GraphPresetBrowserPackName : public juce::Component
{
public:
    GraphPresetBrowserPackName (juce::String name, ViewGlob& viewGlob);
    ~GraphPresetBrowserPackName() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

    std::function<void()> onClick;
    bool isSelected = false;

    const juce::String& getFolderName() const noexcept { return name; }
    // Where the name is written, in the tab's coordinates.
    static juce::Rectangle<int> textBox (int width, int height);

private:
    juce::String name;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphPresetBrowserPackName)
};
