#pragma once

#include <juce_core/juce_core.h>

// A control with hover help. The hover-help overlay finds it under the mouse (or as the parent
// of what is under the mouse) by dynamic_cast and shows its description.
class EduTooltipClient
{
public:
    virtual ~EduTooltipClient() = default;

    virtual juce::String getEduTooltipTitle() = 0;
    virtual juce::String getEduTooltipDescription() = 0;
    virtual juce::String getEduTooltipNote() = 0;

    // Never explain this control (the lock toggles).
    bool eduTooltipHidden = false;
    // The box goes above the control when true, below it when false.
    bool eduTooltipAbove = true;
};
