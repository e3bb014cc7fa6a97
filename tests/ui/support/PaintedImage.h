#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A component painted into an image at a given scale (pixels per design unit), the way the
// window shows it through its transform, with samples taken at design coordinates.
class PaintedImage
{
public:
    PaintedImage (juce::Component& component, float scale);

    // The pixel that covers design point (x, y); transparent black outside the image.
    juce::Colour at (float designX, float designY) const;
    juce::Colour at (juce::Point<int> designPoint) const { return at ((float) designPoint.x, (float) designPoint.y); }

    const juce::Image& getImage() const { return image; }
    float getScale() const { return scale; }

    // Writes the image as PNG, for looking at a failure.
    bool save (const juce::File& file) const;

private:
    juce::Image image;
    float scale;
};

// Colour distance for pixel checks: the largest difference of the three channels.
int channelDistance (juce::Colour a, juce::Colour b);

// How many design points of an area read within `tolerance` (channelDistance) of a colour.
int countPixelsNear (const PaintedImage& image, juce::Rectangle<int> designArea, juce::Colour colour, int tolerance);
