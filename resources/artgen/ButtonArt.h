#pragma once

#include "ArtStyle.h"

// The two round toggles of the WARP section, lit and unlit, in both themes.
class ButtonArt
{
public:
    enum class Glyph
    {
        pitchSnap,
        pingPong
    };

    static juce::Image toggle (Glyph, bool lit, const ArtStyle::Palette&);

private:
    static juce::Path glyphPath (Glyph, juce::Rectangle<float> box);
};
