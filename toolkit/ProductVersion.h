#pragma once

#include <juce_core/juce_core.h>

// The plug-in's version as the project declares it ("1.0.1"): the settings popup and the bypass
// screen show the same text.
struct ProductVersion
{
    static juce::String text();
};
