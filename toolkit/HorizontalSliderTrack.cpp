/*
 * Works out the track's geometry once from the bounds and paints from the stored numbers. The
 * stroke and the handle both go through pointFor, where 0 is the left end of the line and 1 the
 * right, so the two meet at the same value.
 */
#include "toolkit/HorizontalSliderTrack.h"

#include "toolkit/MyAssets.h"

HorizontalSliderTrack::HorizontalSliderTrack (juce::Rectangle<float> bounds)
{
    const auto h = bounds.getHeight();
    // Half the track's height, which makes its ends half circles: bounds of 200 x 100 at the
    // origin give radius 20, a track of 100 x 40 at (50, 30) and a value line from x 85, 30 long.
    radius = h > 60.0f ? (h - 60.0f) / 2.0f : 0.0f;
    // The outer jmax calls keep bounds that are too small from giving a negative size.
    track = { bounds.getX() + radius + 30.0f, bounds.getY() + 30.0f,
              juce::jmax (juce::jmax (bounds.getWidth(), 0.0f) - 2.0f * (radius + 30.0f), 0.0f), juce::jmax (h - 60.0f, 0.0f) };
    lineStart = track.getX() + 35.0f;
    lineLength = juce::jmax (track.getWidth() - 70.0f, 0.0f);
    lineY = track.getY() + radius;
}

void HorizontalSliderTrack::drawTrack (juce::Graphics& g, const MyAssets& assets) const
{
    g.setGradientFill (juce::ColourGradient::vertical (assets.horiSliderBg2(), track.getY(), assets.horiSliderBg1(), track.getBottom()));
    g.fillRoundedRectangle (track, radius);

    // Starts fully transparent at the top, so the outline shows towards the bottom edge.
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::black.withAlpha (0.0f), track.getY(), assets.horiSliderOl2(), track.getBottom()));
    g.drawRoundedRectangle (track, radius, 3.0f);
}

void HorizontalSliderTrack::drawStroke (juce::Graphics& g, const MyAssets& assets, float from, float to) const
{
    juce::Path line;
    line.startNewSubPath (pointFor (from));
    line.lineTo (pointFor (to));
    g.setColour (assets.horiSliderStroke());
    g.strokePath (line, juce::PathStrokeType (strokeWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void HorizontalSliderTrack::drawHandle (juce::Graphics& g, float value) const
{
    g.setColour (juce::Colour (250, 250, 250));
    g.fillEllipse (juce::Rectangle<float> (handleDiameter, handleDiameter).withCentre (pointFor (value)));
}
