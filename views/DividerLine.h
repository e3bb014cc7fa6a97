#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A thin rounded separator between neighbouring icons of a toolbar.
class DividerLine : public juce::Component
{
public:
    DividerLine();
    ~DividerLine() override;

    void paint (juce::Graphics& g) override;

    static constexpr juce::uint32 colour = 0xff242424; // (36,36,36)

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DividerLine)
};
