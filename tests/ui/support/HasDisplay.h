#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether the test runs on a display a window can be shown on (CTest starts Xvfb for each one).
inline bool hasDisplay()
{
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty() && ! juce::Desktop::getInstance().isHeadless();
}
