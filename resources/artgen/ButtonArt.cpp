/*
 * Paints one round button per call onto a transparent 208 by 208 image, from the back forwards:
 * shadow, face, rim, optional glow, then the glyph. toggle() chooses colours by theme and lit
 * state, and glyphPath() supplies the symbol as a closed outline, ready to fill. Nothing is kept
 * between calls.
 */
#include "ButtonArt.h"

juce::Path ButtonArt::glyphPath (Glyph glyph, juce::Rectangle<float> b)
{
    juce::Path line;
    if (glyph == Glyph::pitchSnap)
    {
        // A rising staircase: a pitch held to whole steps.
        const int steps = 4;
        line.startNewSubPath (b.getX(), b.getBottom());
        for (int i = 0; i < steps; ++i)
        {
            const float x = b.getX() + b.getWidth() * (float) (i + 1) / (float) steps;
            const float y = b.getBottom() - b.getHeight() * (float) (i + 1) / (float) steps;
            // Each step rises first and then runs right. In a box from (69, 75) to (139, 133) the
            // first goes up to (69, 118.5) and across to (86.5, 118.5); the last ends at the top
            // right corner.
            line.lineTo (x - b.getWidth() / (float) steps, y);
            line.lineTo (x, y);
        }
    }
    else
    {
        // A repeat bouncing between left and right.
        const float y1 = b.getY() + b.getHeight() * 0.2f, y2 = b.getBottom() - b.getHeight() * 0.2f;
        line.startNewSubPath (b.getX() + b.getWidth() * 0.2f, y1);
        line.lineTo (b.getRight(), y1);
        line.startNewSubPath (b.getRight() - b.getWidth() * 0.2f, y2);
        line.lineTo (b.getX(), y2);
        // Arrow heads.
        const float h = b.getHeight() * 0.2f;
        // Each head is one stroke through its tip, which coincides with the end of its line, so
        // the joint shows no gap.
        line.startNewSubPath (b.getRight() - h, y1 - h);
        line.lineTo (b.getRight(), y1);
        line.lineTo (b.getRight() - h, y1 + h);
        line.startNewSubPath (b.getX() + h, y2 - h);
        line.lineTo (b.getX(), y2);
        line.lineTo (b.getX() + h, y2 + h);
    }
    juce::Path out;
    // Turns the centre line into the outline of a stroke 10 wide, which reaches 5 beyond the box
    // where the line touches its side.
    juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (out, line);
    return out;
}

juce::Image ButtonArt::toggle (Glyph glyph, bool lit, const ArtStyle::Palette& p)
{
    juce::Image image (juce::Image::ARGB, 208, 208, true);
    juce::Graphics g (image);
    const juce::Point<float> c (104.0f, 104.0f);
    const float r = 78.0f;
    const auto face = juce::Rectangle<float> (r * 2.0f, r * 2.0f).withCentre (c);

    // Drop shadow.
    for (int i = 14; i > 0; --i)
    {
        // Opacity grows from 1/14 of the strength on the widest ellipse to all of it on the
        // narrowest. The widest ends near y = 201.6, inside the image.
        g.setColour (juce::Colours::black.withAlpha ((p.light ? 0.02f : 0.045f) * (float) (15 - i) / 14.0f));
        g.fillEllipse (face.expanded ((float) i).translated (0.0f, (float) i * 0.4f));
    }

    const auto lightCol = p.light ? juce::Colour (236, 236, 234) : juce::Colour (58, 58, 61);
    const auto darkCol = p.light ? juce::Colour (188, 188, 186) : juce::Colour (24, 24, 26);
    g.setGradientFill (juce::ColourGradient (lit ? lightCol.brighter (0.15f) : lightCol, c.x, face.getY(),
                                             darkCol, c.x, face.getBottom(), false));
    g.fillEllipse (face);
    g.setColour (p.light ? juce::Colour (130, 130, 130) : juce::Colour (6, 6, 7));
    g.drawEllipse (face, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (p.light ? 0.8f : 0.12f));
    g.drawEllipse (face.reduced (3.0f), 2.0f);

    // The lit state: a glowing ring inside the rim and a bright glyph.
    const auto glow = p.light ? juce::Colour (30, 30, 30) : juce::Colour (240, 240, 240);
    if (lit)
    {
        for (int i = 0; i < 6; ++i)
        {
            // Six strokes, 6 to 26 wide, share one centre line, so the tint builds up to about 26%
            // there and thins out to both sides.
            g.setColour (glow.withAlpha (0.05f));
            g.drawEllipse (face.reduced (10.0f), 6.0f + 4.0f * (float) i);
        }
        g.setColour (glow.withAlpha (0.85f));
        g.drawEllipse (face.reduced (10.0f), 4.0f);
    }

    const auto path = glyphPath (glyph, face.withSizeKeepingCentre (70.0f, 58.0f));
    const auto ink = lit ? glow : (p.light ? juce::Colour (120, 120, 118) : juce::Colour (110, 110, 112));
    if (lit)
    {
        // The halo straddles the glyph's outline, 5 to each side; the solid fill afterwards hides
        // its inner half.
        g.setColour (ink.withAlpha (0.15f));
        g.strokePath (path, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    g.setColour (ink);
    g.fillPath (path);
    return image;
}
