#pragma once

#include <juce_graphics/juce_graphics.h>

// The shared look of every generated picture: the two palettes, the typeface and the few
// drawing moves (plates, grain, glows) that make the pieces read as one design.
class ArtStyle
{
public:
    struct Palette
    {
        bool light = false;
        juce::Colour canvas, plateTop, plateBottom, plateEdge, plateHighlight, well, text, dimText, grip;
    };

    ArtStyle (const juce::File& mediumFont, const juce::File& semiBoldFont);

    static const Palette& dark();
    static const Palette& light();

    juce::Font medium (float height) const;
    juce::Font semiBold (float height) const;

    // Text set with extra letter spacing (a fraction of the height), centred in `area`.
    static void drawSpacedText (juce::Graphics&, const juce::String&, juce::Font, float tracking,
                                juce::Rectangle<float> area, juce::Colour);
    static float spacedWidth (const juce::String&, juce::Font, float tracking);

    // A rounded plate lit from above: a vertical gradient, a one-pixel highlight along the top
    // inner edge and a darker outline.
    static void drawPlate (juce::Graphics&, juce::Rectangle<float>, float corner, juce::Colour top,
                           juce::Colour bottom, juce::Colour edge, juce::Colour highlight, float edgeWidth = 3.0f);

    // A soft shadow under a rounded shape, built from stacked translucent outlines.
    static void drawSoftShadow (juce::Graphics&, juce::Rectangle<float>, float corner, float spread, float alpha);

    // Adds fine monochrome grain to an image in place; the same seed always gives the same grain.
    static void addGrain (juce::Image&, float amount, int seed);

private:
    juce::Typeface::Ptr mediumFace, semiBoldFace;
};
