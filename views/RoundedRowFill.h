#pragma once

#include <juce_graphics/juce_graphics.h>

// The background of one row of a stacked popup list (section headers, profile rows): the first
// row is a block one unit larger on every side with its top corners rounded, the last has its
// bottom corners rounded, any other row is square. The caller sets the colour.
struct RoundedRowFill
{
    static constexpr float cornerSize = 32.0f;

    static void fill (juce::Graphics& g, juce::Rectangle<int> bounds, bool isFirst, bool isLast);
};
