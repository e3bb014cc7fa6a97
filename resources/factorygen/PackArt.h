#pragma once

#include <juce_graphics/juce_graphics.h>

// The factory packs' pictures: abstract art drawn with the graphics classes, one motif per pack
// and a few generic ones for packs the user makes. Each picture is drawn from a fixed seed, so
// every build draws the same pixels.
struct PackArt
{
    static constexpr int size = 350;

    // The picture of a factory pack; a pack without a motif of its own gets a generic one.
    static juce::Image drawPack (const juce::String& packName);

    // Generic picture number index (0 .. genericCount - 1).
    static constexpr int genericCount = 4;
    static juce::Image drawGeneric (int index);

    static bool writePng (const juce::Image& image, const juce::File& file);
};
