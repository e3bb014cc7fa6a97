/*
 * Draws the square cover pictures of sound packs and writes them as PNG files. drawPack looks the
 * pack name up in a table of motif functions; a match gets a blank canvas and a random generator
 * seeded from the name's hash, while other names fall to drawGeneric, which varies one motif by
 * index. Each motif fills the background first and then layers shapes over it. The generator is
 * the only state a motif carries from shape to shape, so adding, removing or reordering a random
 * draw changes what follows in that picture.
 */
#include "PackArt.h"

#include <cmath>

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    juce::Image blank (juce::Colour background)
    {
        juce::Image image (juce::Image::ARGB, PackArt::size, PackArt::size, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (background);
        return image;
    }

    void vignette (juce::Graphics& g, float strength)
    {
        // The gradient runs from the centre to the corner at (0, 0), a radius of about 247 pixels,
        // so only the corners get the full strength. The middle of an edge is 175 pixels out,
        // about 0.71 of the way: strength 0.6 gives roughly 0.42 there. It has to come last in a
        // motif, or later shapes stay unshaded.
        const float s = (float) PackArt::size;
        juce::ColourGradient shade (juce::Colours::transparentBlack, s * 0.5f, s * 0.5f,
                                    juce::Colours::black.withAlpha (strength), 0.0f, 0.0f, true);
        g.setGradientFill (shade);
        g.fillRect (0.0f, 0.0f, s, s);
    }

    // Slices of a bright band torn sideways, with the colour planes pulled apart.
    void drawGlitch (juce::Graphics& g, juce::Random& rng)
    {
        const float s = (float) PackArt::size;
        g.fillAll (juce::Colour (16, 14, 24));

        // Slices are stacked until they pass the bottom. Each is at least 4 pixels high, so y
        // moves on every time and the loop ends; about three in ten are followed by a 3-pixel gap
        // that shows the background.
        float y = 0.0f;
        while (y < s)
        {
            const float h = 4.0f + rng.nextFloat() * 26.0f;
            const float shift = (rng.nextFloat() - 0.5f) * 120.0f;
            const float x0 = 60.0f + shift, w = 230.0f + rng.nextFloat() * 40.0f;
            const auto base = juce::Colour::fromHSV (0.55f + 0.35f * y / s, 0.7f, 0.9f, 1.0f);

            // Magenta goes 7 pixels left and cyan 7 pixels right, then the main colour lies over
            // both. It covers only the top 80 % of the slice, which leaves the tints visible along
            // the lower edge as well as at the sides.
            g.setColour (juce::Colour (255, 40, 160).withAlpha (0.55f));
            g.fillRect (x0 - 7.0f, y, w, h);
            g.setColour (juce::Colour (40, 230, 255).withAlpha (0.55f));
            g.fillRect (x0 + 7.0f, y, w, h);
            g.setColour (base.withAlpha (0.8f));
            g.fillRect (x0, y, w, h * 0.8f);
            y += h + (rng.nextFloat() < 0.3f ? 3.0f : 0.0f);
        }

        for (int i = 0; i < 60; ++i)
        {
            const float bx = rng.nextFloat() * s, by = rng.nextFloat() * s;
            g.setColour (juce::Colours::white.withAlpha (0.15f + 0.5f * rng.nextFloat()));
            g.fillRect (bx, by, 4.0f + rng.nextFloat() * 18.0f, 2.0f + rng.nextFloat() * 4.0f);
        }
        vignette (g, 0.6f);
    }

    // Overtones of one string, and the rings of their nodes.
    void drawHarmonic (juce::Graphics& g, juce::Random&)
    {
        const float s = (float) PackArt::size;
        g.setGradientFill (juce::ColourGradient (juce::Colour (30, 18, 70), 0.0f, 0.0f, juce::Colour (8, 30, 60), s, s, false));
        g.fillAll();

        for (int ring = 1; ring <= 9; ++ring)
        {
            const float r = s * 0.05f * (float) ring;
            g.setColour (juce::Colour (255, 210, 120).withAlpha (0.5f / (float) ring + 0.05f));
            g.drawEllipse (s * 0.5f - r, s * 0.5f - r, 2.0f * r, 2.0f * r, 2.0f);
        }

        for (int harmonic = 1; harmonic <= 7; ++harmonic)
        {
            juce::Path wave;
            // Harmonic n gets 1/n of the amplitude (112 pixels for the first, 16 for the seventh)
            // and n half-periods across the width, so each curve returns to the middle line at
            // both ends, like a string held there.
            const float amplitude = s * 0.32f / (float) harmonic;
            for (int i = 0; i <= 200; ++i)
            {
                const float x = s * (float) i / 200.0f;
                const float y = s * 0.5f + amplitude * std::sin (twoPi * 0.5f * (float) harmonic * (float) i / 200.0f);
                if (i == 0)
                    wave.startNewSubPath (x, y);
                else
                    wave.lineTo (x, y);
            }
            // Harmonic 1 is 0.8 opaque and 4 pixels wide, harmonic 7 is 0.2 opaque and 1 pixel
            // wide. At 9 both would reach zero, so a longer series needs other factors.
            const auto colour = juce::Colour::fromHSV (0.08f + 0.07f * (float) harmonic, 0.6f, 1.0f, 1.0f);
            g.setColour (colour.withAlpha (0.9f - 0.1f * (float) harmonic));
            g.strokePath (wave, juce::PathStrokeType (4.5f - 0.5f * (float) harmonic, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        vignette (g, 0.5f);
    }

    // Grains drifting along slow currents, lit from one side.
    void drawTexture (juce::Graphics& g, juce::Random& rng)
    {
        const float s = (float) PackArt::size;
        g.setGradientFill (juce::ColourGradient (juce::Colour (40, 70, 74), 0.0f, s, juce::Colour (150, 100, 60), s, 0.0f, false));
        g.fillAll();

        for (int layer = 0; layer < 3; ++layer)
        {
            // The layers go from many small grains to few large ones: 900, 650 and 400, with
            // diameters of 0.75 to 2.25 pixels in the first and 3.25 to 9.75 in the last, which
            // lies on top.
            const int count = 900 - 250 * layer;
            for (int i = 0; i < count; ++i)
            {
                const float u = rng.nextFloat(), v = rng.nextFloat();
                // A sine bent by another sine gives neighbouring grains similar offsets, which
                // lines them up in currents. flow stays between -1 and 1, so a grain moves at most
                // 24.5 pixels up or down; parts pushed past an edge are clipped.
                const float flow = std::sin (u * 6.0f + std::sin (v * 4.0f + (float) layer) * 1.8f);
                const float x = u * s;
                const float y = (v + 0.07f * flow) * s;
                const float d = (1.5f + 2.5f * (float) layer) * (0.5f + rng.nextFloat());
                const auto tone = juce::Colour::fromHSV (0.08f + 0.04f * flow + 0.42f * (rng.nextFloat() < 0.25f ? 1.0f : 0.0f),
                                                         0.5f, 0.85f + 0.15f * u, 1.0f);
                g.setColour (tone.withAlpha (0.45f + 0.4f * rng.nextFloat() - 0.1f * (float) layer));
                g.fillEllipse (x - d * 0.5f, y - d * 0.5f, d, d);
            }
        }
        vignette (g, 0.3f);
    }

    // Sixteen steps of a pattern, accents taller and brighter.
    void drawRhythmic (juce::Graphics& g, juce::Random& rng)
    {
        const float s = (float) PackArt::size;
        g.fillAll (juce::Colour (10, 20, 18));
        const float pattern[] { 1.0f, 0.2f, 0.55f, 0.2f, 0.8f, 0.2f, 0.55f, 0.35f, 1.0f, 0.2f, 0.55f, 0.2f, 0.8f, 0.45f, 0.65f, 0.3f };
        const float margin = 25.0f, gap = 5.0f;
        const float w = (s - 2.0f * margin - 15.0f * gap) / 16.0f;

        for (int row = 0; row < 3; ++row)
        {
            const float top = margin + (float) row * (s - 2.0f * margin) / 3.0f;
            const float rowHeight = (s - 2.0f * margin) / 3.0f - 12.0f;
            for (int step = 0; step < 16; ++step)
            {
                // Each row starts three steps further into the same pattern, wrapping at 16: the
                // full accents at steps 0 and 8 of row 0 fall on steps 5 and 13 of row 1. The
                // random factor only lowers a level, by at most 15 %, so no bar outgrows its row.
                const float level = pattern[(step + row * 3) % 16] * (0.85f + 0.15f * rng.nextFloat());
                const float h = rowHeight * level;
                const float x = margin + (float) step * (w + gap);
                const auto colour = juce::Colour::fromHSV (0.42f + 0.05f * (float) row, 0.75f, 0.35f + 0.65f * level, 1.0f);
                g.setColour (colour);
                g.fillRoundedRectangle (x, top + rowHeight - h, w, h, 3.0f);
            }
        }
        vignette (g, 0.4f);
    }

    // A cloud of light with faint orbits, and stars.
    void drawSpace (juce::Graphics& g, juce::Random& rng)
    {
        const float s = (float) PackArt::size;
        g.fillAll (juce::Colour (4, 6, 18));

        for (int blob = 0; blob < 5; ++blob)
        {
            const float cx = s * (0.3f + 0.4f * rng.nextFloat()), cy = s * (0.3f + 0.4f * rng.nextFloat());
            const float r = s * (0.2f + 0.25f * rng.nextFloat());
            const auto colour = juce::Colour::fromHSV (0.55f + 0.25f * rng.nextFloat(), 0.7f, 0.8f, 1.0f);
            // The gradient reaches zero alpha exactly at the ellipse's radius, so a blob has no
            // visible rim and overlapping ones blend into one cloud.
            g.setGradientFill (juce::ColourGradient (colour.withAlpha (0.35f), cx, cy, colour.withAlpha (0.0f), cx + r, cy, true));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        }

        for (int orbit = 0; orbit < 4; ++orbit)
        {
            const float rx = s * (0.18f + 0.09f * (float) orbit), ry = rx * 0.38f;
            juce::Path ellipse;
            ellipse.addEllipse (-rx, -ry, 2.0f * rx, 2.0f * ry);
            // The ellipse is built round the origin, so the rotation tilts it in place, and only
            // then is it moved to the centre. The other order would swing it about the picture's
            // corner.
            ellipse.applyTransform (juce::AffineTransform::rotation (-0.35f).translated (s * 0.5f, s * 0.5f));
            g.setColour (juce::Colours::white.withAlpha (0.25f - 0.04f * (float) orbit));
            g.strokePath (ellipse, juce::PathStrokeType (1.5f));
        }

        for (int star = 0; star < 220; ++star)
        {
            const float d = rng.nextFloat() < 0.9f ? 1.2f : 2.6f;
            g.setColour (juce::Colours::white.withAlpha (0.3f + 0.7f * rng.nextFloat()));
            g.fillEllipse (rng.nextFloat() * s, rng.nextFloat() * s, d, d);
        }
    }

    // A burst of jagged shards.
    void drawExtreme (juce::Graphics& g, juce::Random& rng)
    {
        const float s = (float) PackArt::size;
        g.setGradientFill (juce::ColourGradient (juce::Colour (255, 90, 20), s * 0.5f, s * 0.5f, juce::Colour (40, 0, 6), 0.0f, 0.0f, true));
        g.fillAll();

        for (int shard = 0; shard < 28; ++shard)
        {
            const float angle = twoPi * (float) shard / 28.0f + 0.1f * rng.nextFloat();
            const float inner = s * 0.06f, outer = s * (0.35f + 0.35f * rng.nextFloat());
            juce::Path spike;
            spike.startNewSubPath (s * 0.5f + inner * std::cos (angle - 0.08f), s * 0.5f + inner * std::sin (angle - 0.08f));
            const int zigs = 5;
            for (int z = 1; z <= zigs; ++z)
            {
                // Five points go outward, swinging 0.05 to 0.1 radians to either side of the
                // shard's axis; the odd ones, the tip among them, lean to the negative side. The
                // way back to the base is one straight line, so only one edge is jagged.
                const float r = inner + (outer - inner) * (float) z / (float) zigs;
                const float a = angle + ((z % 2) == 0 ? 0.05f : -0.05f) * (1.0f + rng.nextFloat());
                spike.lineTo (s * 0.5f + r * std::cos (a), s * 0.5f + r * std::sin (a));
            }
            spike.lineTo (s * 0.5f + inner * std::cos (angle + 0.08f), s * 0.5f + inner * std::sin (angle + 0.08f));
            spike.closeSubPath();
            const auto colour = rng.nextFloat() < 0.5f ? juce::Colour (255, 230, 120) : juce::Colour (120, 0, 20);
            g.setColour (colour.withAlpha (0.75f));
            g.fillPath (spike);
        }
        g.setColour (juce::Colour (20, 0, 0));
        // The disc's radius of 20 pixels stays just inside the shards' inner radius of 21 (0.06 of
        // 350).
        g.fillEllipse (s * 0.5f - 20.0f, s * 0.5f - 20.0f, 40.0f, 40.0f);
        vignette (g, 0.55f);
    }

    // Generic: soft discs and a band over a two-tone gradient.
    void drawGenericMotif (juce::Graphics& g, juce::Random& rng, float hue)
    {
        const float s = (float) PackArt::size;
        g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV (hue, 0.5f, 0.35f, 1.0f), 0.0f, 0.0f,
                                                 juce::Colour::fromHSV (hue + 0.12f, 0.6f, 0.12f, 1.0f), s, s, false));
        g.fillAll();

        for (int disc = 0; disc < 7; ++disc)
        {
            const float r = s * (0.08f + 0.2f * rng.nextFloat());
            const float cx = s * rng.nextFloat(), cy = s * rng.nextFloat();
            g.setColour (juce::Colour::fromHSV (hue + 0.2f * rng.nextFloat(), 0.5f, 0.9f, 1.0f).withAlpha (0.25f));
            g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        }

        juce::Path band;
        for (int i = 0; i <= 50; ++i)
        {
            // Over the 50 steps the sine advances 12.5 radians, about two waves, and the hue
            // shifts its phase, so the variants differ in shape as well as colour.
            const float x = s * (float) i / 50.0f, y = s * (0.6f + 0.08f * std::sin ((float) i * 0.25f + hue * 10.0f));
            if (i == 0)
                band.startNewSubPath (x, y);
            else
                band.lineTo (x, y);
        }
        g.setColour (juce::Colours::white.withAlpha (0.6f));
        g.strokePath (band, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        vignette (g, 0.4f);
    }
}

juce::Image PackArt::drawPack (const juce::String& packName)
{
    using Motif = void (*) (juce::Graphics&, juce::Random&);
    const std::pair<const char*, Motif> motifs[] {
        { "Glitch", drawGlitch }, { "Harmonic", drawHarmonic }, { "Texture", drawTexture },
        { "Rhythmic", drawRhythmic }, { "Space", drawSpace }, { "Extreme", drawExtreme },
    };

    for (const auto& [name, motif] : motifs)
    {
        if (packName != name)
            continue;
        auto image = blank (juce::Colours::black);
        juce::Graphics g (image);
        juce::Random rng ((juce::int64) packName.hashCode64());
        motif (g, rng);
        return image;
    }

    // The hash can be negative, and a signed remainder would be negative too; the unsigned casts
    // keep it in 0 to 3. A hash of -1 gives 3, not -1. Unknown packs with equal remainders share
    // one picture.
    return drawGeneric ((int) ((juce::uint64) packName.hashCode64() % (juce::uint64) genericCount));
}

juce::Image PackArt::drawGeneric (int index)
{
    // An index out of range takes the nearest picture: 7 draws number 3. Seed and hue both follow
    // from the index, with hues 0.15, 0.38, 0.61 and 0.84.
    index = juce::jlimit (0, genericCount - 1, index);
    auto image = blank (juce::Colours::black);
    juce::Graphics g (image);
    juce::Random rng (1000 + index);
    drawGenericMotif (g, rng, 0.15f + 0.23f * (float) index);
    return image;
}

bool PackArt::writePng (const juce::Image& image, const juce::File& file)
{
    // The picture is encoded in memory before the disk is touched, so a failed encoding neither
    // creates the folder nor harms a file already there.
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, bytes) || ! file.getParentDirectory().createDirectory().wasOk())
        return false;
    return file.replaceWithData (bytes.getData(), bytes.getDataSize());
}
