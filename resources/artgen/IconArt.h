#pragma once

#include <juce_graphics/juce_graphics.h>

// The vector icons, written as SVG text. Every icon is one colour, and a fully transparent
// rectangle spans its view box so that a parsed drawable reports the view box as its bounds
// (the parser would otherwise fit the bounds to the painted shapes).
class IconArt
{
public:
    struct Icon
    {
        juce::String fileName;
        int width, height;
        juce::String svg;
    };

    struct Shape
    {
        juce::Path path;
        bool evenOdd = false;
    };

    static std::vector<Icon> all();

    // An SVG document of filled paths, all in one colour, over the given view box.
    static juce::String document (int width, int height, const std::vector<Shape>&, juce::Colour);
    static juce::String pathData (const juce::Path&);
};
