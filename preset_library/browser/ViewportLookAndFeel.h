#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// A thin dark scroll bar for the browser's lists.
class ViewportLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool isVertical,
                        int thumbStart, int thumbSize, bool isMouseOver, bool isMouseDown) override;
};
}
