#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The disc that follows the mouse while a modulation source is being dragged. Its owner lays it
// over the whole view, keeps it in front and lets the mouse pass through it.
class ModDrop : public juce::Component
{
public:
    ModDrop() = default;

    void setIsShowing (bool shouldShow);
    bool isIndicatorShown() const noexcept { return dropIndicatorShown; }

    void paint (juce::Graphics& g) override;

    static constexpr float discDiameter = 70.0f;

private:
    bool dropIndicatorShown = false;

    JUCE_DECLARE_NON_COPYABLE (ModDrop)
};
