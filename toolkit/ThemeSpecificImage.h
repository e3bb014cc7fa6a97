#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ViewGlob;

// A picture for each theme, stretched over its bounds with high-quality resampling and kept in
// its own buffer; its view repaints it when the theme changes.
class ThemeSpecificImage : public juce::Component
{
public:
    ThemeSpecificImage (juce::Image darkImage, juce::Image lightImage, ViewGlob& viewGlob);
    ~ThemeSpecificImage() override;

    void paint (juce::Graphics& g) override;

private:
    juce::Image darkImage;
    juce::Image lightImage;
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemeSpecificImage)
};
