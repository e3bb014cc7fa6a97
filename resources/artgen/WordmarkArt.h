#pragma once

#include "ArtStyle.h"

// The product's and the maker's wordmarks.
class WordmarkArt
{
public:
    explicit WordmarkArt (const ArtStyle&);

    juce::Image product (const ArtStyle::Palette&) const;
    juce::Image maker (int width, int height, juce::Colour) const;

    // The product's emblem: a ring of three swept arcs, like a vortex seen from above.
    static void drawEmblem (juce::Graphics&, juce::Point<float> centre, float radius, juce::Colour);

private:
    const ArtStyle& style;
};
