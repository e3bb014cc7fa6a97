#pragma once

#include <juce_core/juce_core.h>

// Logging hooks left in place at start-up and loading steps. They write nothing anywhere, so
// calling them is always safe, also before init() and from any build.
class MyLogger
{
public:
    static void init();
    static void write (const juce::String& message);
};
