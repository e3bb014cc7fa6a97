#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A picture stretched over its bounds with high-quality resampling, kept in its own buffer so
// the resampling runs only when it is repainted.
class MyImage : public juce::Component
{
public:
    explicit MyImage (juce::Image image);

    // Shows another picture (the editor's still picture during a resize).
    void setImage (juce::Image newImage);

    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    juce::Image image;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyImage)
};
