#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"

#include <functional>
#include <memory>
#include <vector>

// The components the harness can show by name (--component NAME). A component is laid out in
// its own design box and shown scaled by one transform to the window's width.
struct HarnessComponentEntry
{
    juce::String name;
    int designWidth = 0;
    int designHeight = 0;
    // Window width in pixels when none is asked for.
    int defaultWidth = 0;
    std::function<std::unique_ptr<juce::Component> (HarnessContext&)> create;
};

class HarnessRegistry
{
public:
    static const std::vector<HarnessComponentEntry>& entries();
    static const HarnessComponentEntry* find (const juce::String& name);
};
