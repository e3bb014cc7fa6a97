#pragma once

#include <juce_graphics/juce_graphics.h>

class MyAssets;

// The pill-shaped track both horizontal sliders draw, and the line their values sit on.
class HorizontalSliderTrack
{
public:
    // Inset 30 from the top and bottom and by its own corner radius plus 30 from the sides;
    // the value line runs 35 inside the track's ends along its middle.
    explicit HorizontalSliderTrack (juce::Rectangle<float> bounds);

    juce::Point<float> pointFor (float value) const noexcept { return { lineStart + lineLength * value, lineY }; }

    void drawTrack (juce::Graphics& g, const MyAssets& assets) const;
    // The value stroke between two values and round handles at the given values.
    void drawStroke (juce::Graphics& g, const MyAssets& assets, float from, float to) const;
    void drawHandle (juce::Graphics& g, float value) const;

    juce::Rectangle<float> track;
    float radius = 0.0f;
    float lineStart = 0.0f;
    float lineLength = 0.0f;
    float lineY = 0.0f;

    static constexpr float strokeWidth = 40.0f;
    static constexpr float handleDiameter = 40.0f;
};
