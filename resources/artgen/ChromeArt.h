#pragma once

#include "ArtStyle.h"

// The large surfaces: bars, plates, the frame around the graph, the section textures and the
// profile-coloured section headers.
class ChromeArt
{
public:
    explicit ChromeArt (const ArtStyle&);

    juce::Image sliderPlate (const ArtStyle::Palette&) const;
    juce::Image topBar (const ArtStyle::Palette&) const;
    juce::Image bottomBar (const ArtStyle::Palette&) const;
    juce::Image cornerGrip (const ArtStyle::Palette&) const;
    juce::Image graphFrame (const ArtStyle::Palette&) const;
    juce::Image warpTexture (const ArtStyle::Palette&) const;
    juce::Image profileTexture() const;
    juce::Image warpHeader (juce::Colour profileColour) const;
    juce::Image profileHeader (juce::Colour profileColour) const;

    // Where the knob faces sit on a section texture: four centres, and the radius of the ring
    // the knob paints around its face.
    static std::array<juce::Point<float>, 4> knobCentres (bool rightColumn);
    static constexpr float valueRingRadius = 271.75f;

private:
    void drawKnobWells (juce::Graphics&, bool rightColumn, const ArtStyle::Palette&) const;
    void drawHeaderPlate (juce::Graphics&, juce::Rectangle<float>, juce::Colour, bool recessed) const;

    const ArtStyle& style;
};
