#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/EduTooltipClient.h"

#include <functional>

// A click target that draws nothing, laid over a picture that looks clickable; acts on mouse
// down.
class InvisibleButton : public juce::Component, public EduTooltipClient
{
public:
    juce::String getEduTooltipTitle() override { return {}; }
    juce::String getEduTooltipDescription() override { return eduDescription; }
    juce::String getEduTooltipNote() override { return {}; }

    void mouseDown (const juce::MouseEvent&) override
    {
        if (onClick != nullptr)
            onClick();
    }

    std::function<void()> onClick;
    juce::String eduDescription;
};
