/*
 * Paints a component once, in the constructor, and answers pixel questions from that picture
 * afterwards, so later changes to the component do not show. Design coordinates are multiplied by
 * the scale to find a pixel.
 */
#include "tests/ui/support/PaintedImage.h"

#include <cmath>

PaintedImage::PaintedImage (juce::Component& component, float s) : scale (s)
{
    jassert (std::isfinite (s) && s > 0.0f);
    // Rounded up to keep a partly covered last pixel: 101 units at 0.5 give 51. An empty component
    // still gets a valid 1 x 1 image.
    const int w = juce::jmax (1, (int) std::ceil ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, (int) std::ceil ((float) component.getHeight() * scale));
    image = juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    // True leaves the component's own alpha out of the painting.
    component.paintEntireComponent (g, true);
}

juce::Colour PaintedImage::at (float designX, float designY) const
{
    // Floor, not a cast, which would pull -0.4 to pixel 0 instead of outside.
    const int x = (int) std::floor (designX * scale);
    const int y = (int) std::floor (designY * scale);
    if (x < 0 || y < 0 || x >= image.getWidth() || y >= image.getHeight())
        return juce::Colours::transparentBlack;
    return image.getPixelAt (x, y);
}

bool PaintedImage::save (const juce::File& file) const
{
    // FileOutputStream appends to an existing file, so the old one goes first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs ((int) a.getRed() - (int) b.getRed()),
                       std::abs ((int) a.getGreen() - (int) b.getGreen()),
                       std::abs ((int) a.getBlue() - (int) b.getBlue()));
}

int countPixelsNear (const PaintedImage& image, juce::Rectangle<int> designArea, juce::Colour colour, int tolerance)
{
    // Points are counted, not pixels: at scale 0.5 four points can share one pixel.
    int count = 0;
    for (int y = designArea.getY(); y < designArea.getBottom(); ++y)
        for (int x = designArea.getX(); x < designArea.getRight(); ++x)
            if (channelDistance (image.at ((float) x, (float) y), colour) <= tolerance)
                ++count;
    return count;
}
