/*
 * Supplies what the generated pictures share: two typefaces, two fixed palettes, and helpers for
 * spaced text, plates, shadows and grain. The constructor loads both faces or throws, so medium()
 * and semiBold() can use them without a null check. The other methods are static and take all they
 * need as arguments. Text, plates and shadows go through the caller's Graphics, whereas addGrain()
 * rewrites an image's pixels directly and so belongs after the drawing.
 */
#include "ArtStyle.h"

namespace
{
juce::Typeface::Ptr loadFace (const juce::File& file)
{
    juce::MemoryBlock data;
    // An unreadable file and one under 12 bytes both give a null face, which the constructor turns
    // into its exception.
    if (! file.loadFileAsData (data) || data.getSize() < 12)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}
}

ArtStyle::ArtStyle (const juce::File& mediumFont, const juce::File& semiBoldFont)
    : mediumFace (loadFace (mediumFont)), semiBoldFace (loadFace (semiBoldFont))
{
    if (mediumFace == nullptr || semiBoldFace == nullptr)
        throw std::runtime_error ("cannot read the interface typeface");
}

const ArtStyle::Palette& ArtStyle::dark()
{
    // The values are positional and must follow the field order of Palette; two swapped colours
    // would still compile. The static lives until the program ends, so callers may hold the
    // reference.
    static const Palette p { false,
                             juce::Colour (11, 11, 12),
                             juce::Colour (43, 43, 45),
                             juce::Colour (25, 25, 26),
                             juce::Colour (10, 10, 10),
                             juce::Colour (72, 72, 74),
                             juce::Colour (6, 6, 7),
                             juce::Colour (218, 218, 218),
                             juce::Colour (120, 120, 122),
                             juce::Colour (150, 150, 150) };
    return p;
}

const ArtStyle::Palette& ArtStyle::light()
{
    static const Palette p { true,
                             juce::Colour (82, 82, 82),
                             juce::Colour (214, 214, 212),
                             juce::Colour (182, 182, 180),
                             juce::Colour (132, 132, 132),
                             juce::Colour (250, 250, 250),
                             juce::Colour (150, 150, 150),
                             juce::Colour (44, 44, 44),
                             juce::Colour (110, 110, 110),
                             juce::Colour (58, 58, 58) };
    return p;
}

juce::Font ArtStyle::medium (float height) const { return juce::Font (mediumFace).withHeight (height); }

juce::Font ArtStyle::semiBold (float height) const { return juce::Font (semiBoldFace).withHeight (height); }

float ArtStyle::spacedWidth (const juce::String& text, juce::Font font, float tracking)
{
    // The font is a by-value copy, so this spacing does not reach the caller's font.
    font.setExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    // The tracking after the last letter is not part of the word.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

void ArtStyle::drawSpacedText (juce::Graphics& g, const juce::String& text, juce::Font font, float tracking,
                               juce::Rectangle<float> area, juce::Colour colour)
{
    font.setExtraKerningFactor (tracking);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    const auto box = glyphs.getBoundingBox (0, -1, true);
    // Centre on the cap height rather than the font's full box, so capitals sit visually centred.
    const float capHeight = font.getAscent() * 0.73f;
    // The baseline was laid out at y = 0, so this puts it half a cap height below the area's
    // centre. With a centre of 90 and a cap height of 60 it lands at 120, and capitals span 60 to
    // 120.
    glyphs.moveRangeOfGlyphs (0, -1, area.getCentreX() - box.getCentreX(), area.getCentreY() + capHeight * 0.5f);
    g.setColour (colour);
    glyphs.draw (g);
}

void ArtStyle::drawPlate (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom,
                          juce::Colour edge, juce::Colour highlight, float edgeWidth)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRoundedRectangle (r, corner);

    // The highlight runs along the top inner edge and fades out towards the middle.
    juce::Path rim;
    rim.addRoundedRectangle (r.reduced (edgeWidth * 0.5f + 1.0f), juce::jmax (0.0f, corner - edgeWidth));
    // The fade ends at half the plate's height or 60 pixels down, whichever is less: 60 for a
    // height of 150, 50 for 100.
    g.setGradientFill (juce::ColourGradient (highlight, 0.0f, r.getY(), highlight.withAlpha (0.0f), 0.0f,
                                             r.getY() + juce::jmin (r.getHeight() * 0.5f, 60.0f), false));
    g.strokePath (rim, juce::PathStrokeType (2.0f));

    // Drawn last to cover the highlight's outer part: with an edgeWidth of 3 the outline spans
    // insets 0 to 3, the highlight 1.5 to 3.5.
    g.setColour (edge);
    g.drawRoundedRectangle (r.reduced (edgeWidth * 0.5f), corner, edgeWidth);
}

void ArtStyle::drawSoftShadow (juce::Graphics& g, juce::Rectangle<float> r, float corner, float spread, float alpha)
{
    const int steps = juce::jmax (1, (int) spread);
    for (int i = steps; i > 0; --i)
    {
        const float grow = (float) i;
        // Layers overlap and add up towards the shape. With a spread of 8, falloff rises from 1/9
        // on the widest layer to 8/9 on the innermost.
        const float falloff = 1.0f - grow / (float) (steps + 1);
        g.setColour (juce::Colours::black.withAlpha (alpha * falloff * falloff / (float) steps * 3.0f));
        g.fillRoundedRectangle (r.expanded (grow).translated (0.0f, grow * 0.35f), corner + grow);
    }
}

void ArtStyle::addGrain (juce::Image& image, float amount, int seed)
{
    juce::Random random (seed);
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto c = pixels.getPixelColour (x, y);
            // A skipped pixel takes no random number, so the grain further on depends on which
            // pixels are transparent.
            if (c.getAlpha() == 0)
                continue;
            // One offset serves all three channels, which keeps the grain grey. An amount of 0.02
            // shifts a channel by at most 3 levels, and the clamp below stops wrapping at 0 and
            // 255.
            const float n = (random.nextFloat() - 0.5f) * amount;
            auto shade = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, (int) std::lround (v + n * 255.0f)); };
            pixels.setPixelColour (x, y, juce::Colour (shade (c.getRed()), shade (c.getGreen()), shade (c.getBlue()), c.getAlpha()));
        }
    }
}
