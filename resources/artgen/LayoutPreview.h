#pragma once

#include "ArtStyle.h"

// Puts the generated pictures where the interface shows them, on the 3728 x 5060 design box,
// with stand-ins for what the widgets paint themselves (graph face, value rings, texts), so the
// art can be judged as a whole. A tool for whoever draws; the build does not run it.
class LayoutPreview
{
public:
    LayoutPreview (const ArtStyle&, juce::File artFolder);

    juce::Image render (bool lightTheme, const juce::String& profile, float scale) const;

    // Every icon large on a dark and a light ground, the toggles, and a strip of knob frames.
    juce::Image contactSheet (const juce::String& profile) const;

private:
    juce::Image embedded (const juce::String& fileName) const;
    juce::Image disk (const juce::String& relativePath) const;
    void drawIcon (juce::Graphics&, const juce::String& fileName, juce::Rectangle<float>, juce::Colour from, juce::Colour to) const;

    const ArtStyle& style;
    juce::File folder;
};
