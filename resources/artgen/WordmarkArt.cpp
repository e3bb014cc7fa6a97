/*
 * Draws the two wordmarks into transparent images: a mark at the left, then the name in widely
 * spaced semi-bold capitals. Both measure the name at its preferred height first and shrink the
 * font when it is wider than the room beside the mark. The style is held by reference and must
 * outlive the object.
 */
#include "WordmarkArt.h"

WordmarkArt::WordmarkArt (const ArtStyle& s) : style (s) {}

void WordmarkArt::drawEmblem (juce::Graphics& g, juce::Point<float> c, float radius, juce::Colour colour)
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    for (int i = 0; i < 3; ++i)
    {
        const float start = twoPi * (float) i / 3.0f;
        // Each arm sweeps inwards: an arc whose radius shrinks along its length.
        juce::Path arm;
        const int steps = 48;
        for (int k = 0; k <= steps; ++k)
        {
            const float t = (float) k / (float) steps;
            // An arm turns through 0.42 of a circle while the next starts after 0.33, so
            // neighbours overlap in angle. They stay apart because the radius shrinks: where the
            // next arm starts at full radius, this one is down to about 0.51 of it.
            const float a = start + t * twoPi * 0.42f;
            const float r = radius * (1.0f - 0.62f * t);
            // Sine for x and minus cosine for y put angle 0 at the top and run clockwise, as y
            // points down.
            const juce::Point<float> pt (c.x + r * std::sin (a), c.y - r * std::cos (a));
            if (k == 0)
                arm.startNewSubPath (pt);
            else
                arm.lineTo (pt);
        }
        g.setColour (colour);
        g.strokePath (arm, juce::PathStrokeType (radius * 0.15f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.fillEllipse (c.x - radius * 0.12f, c.y - radius * 0.12f, radius * 0.24f, radius * 0.24f);
}

juce::Image WordmarkArt::product (const ArtStyle::Palette& p) const
{
    juce::Image image (juce::Image::ARGB, 939, 191, true);
    juce::Graphics g (image);
    // A 15 pixel clear frame all round.
    const auto area = juce::Rectangle<float> (0, 0, 939, 191).reduced (15.0f);
    const auto ink = p.light ? juce::Colour (44, 44, 44) : juce::Colour (226, 226, 226);
    // The area is 161 high, so the radius is about 67.6. The 6 pixels added below hold half the
    // stroke, about 5 pixels, inside the clear frame.
    const float emblemRadius = area.getHeight() * 0.42f;
    drawEmblem (g, { area.getX() + emblemRadius + 6.0f, area.getCentreY() }, emblemRadius, ink);

    const auto textArea = area.withTrimmedLeft (emblemRadius * 2.0f + 44.0f);
    auto font = style.semiBold (120.0f);
    const float tracking = 0.14f;
    const float width = ArtStyle::spacedWidth ("VORTELLE", font, tracking);
    // Relies on the spaced width growing in proportion to the font height: a width of 800 in the
    // 729.8 available gives a height of about 109.5.
    if (width > textArea.getWidth())
        font = font.withHeight (120.0f * textArea.getWidth() / width);
    ArtStyle::drawSpacedText (g, "VORTELLE", font, tracking, textArea, ink);
    return image;
}

juce::Image WordmarkArt::maker (int width, int height, juce::Colour ink) const
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto area = juce::Rectangle<float> (0, 0, (float) width, (float) height).reduced (2.0f);
    // A small roundel with a notch, then the name set wide.
    const float d = area.getHeight() * 0.8f;
    const auto dot = juce::Rectangle<float> (area.getX() + 4.0f, area.getCentreY() - d * 0.5f, d, d);
    g.setColour (ink);
    // The stroke is centred on the inset outline: 0.09 d of inset against 0.08 d of half stroke
    // keeps the ring just inside its box.
    g.drawEllipse (dot.reduced (d * 0.09f), d * 0.16f);
    g.fillEllipse (dot.withSizeKeepingCentre (d * 0.3f, d * 0.3f));

    // The roundel starts 4 pixels in, so 30 leaves a gap of 26 before the name.
    const auto textArea = area.withTrimmedLeft (d + 30.0f);
    auto font = style.semiBold (area.getHeight() * 0.82f);
    const float tracking = 0.32f;
    const float w = ArtStyle::spacedWidth ("TOVO AUDIO", font, tracking);
    if (w > textArea.getWidth())
        font = font.withHeight (font.getHeight() * textArea.getWidth() / w);
    ArtStyle::drawSpacedText (g, "TOVO AUDIO", font, tracking, textArea, ink);
    return image;
}
