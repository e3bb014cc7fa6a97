#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Dims whatever lies under it.
class StaticOverlay : public juce::Component
{
public:
    ~StaticOverlay() override;

    void paint (juce::Graphics& g) override;

    static constexpr float dimming = 0.55f;
};
