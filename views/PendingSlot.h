#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Holds the place of a part of a view whose widget is still being built elsewhere: it has the
// part's name and bounds, draws nothing and takes no clicks. Each is replaced by its widget.
class PendingSlot : public juce::Component
{
public:
    explicit PendingSlot (const juce::String& partName) : juce::Component (partName)
    {
        setInterceptsMouseClicks (false, false);
    }
};
