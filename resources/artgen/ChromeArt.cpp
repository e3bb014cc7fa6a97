#include "ChromeArt.h"

namespace
{
juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

void verticalFill (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour top, juce::Colour bottom)
{
    g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
    g.fillRect (r);
}

// A gentle darkening towards the edges, so large flat areas do not look printed.
void vignette (juce::Graphics& g, juce::Rectangle<float> r, float strength)
{
    juce::ColourGradient grad (juce::Colours::transparentBlack, r.getCentreX(), r.getCentreY(),
                               juce::Colours::black.withAlpha (strength), r.getX(), r.getY(), true);
    g.setGradientFill (grad);
    g.fillRect (r);
}

juce::Colour headerText() { return juce::Colour (24, 24, 26); }

struct Ground
{
    juce::Colour top, bottom;
};

// A full-bleed surface: the theme's ground as a vertical gradient, then the surface's own
// drawing, then grain over everything.
template <typename Draw>
juce::Image surface (int w, int h, const ArtStyle::Palette& p, Ground dark, Ground light, float grain, int seed, Draw&& draw)
{
    auto image = blank (w, h);
    {
        juce::Graphics g (image);
        const juce::Rectangle<float> all (0.0f, 0.0f, (float) w, (float) h);
        const auto& ground = p.light ? light : dark;
        verticalFill (g, all, ground.top, ground.bottom);
        draw (g, all);
    }
    ArtStyle::addGrain (image, grain, seed);
    return image;
}
}

ChromeArt::ChromeArt (const ArtStyle& s) : style (s) {}

juce::Image ChromeArt::sliderPlate (const ArtStyle::Palette& p) const
{
    auto image = blank (932, 224);
    juce::Graphics g (image);
    const auto r = juce::Rectangle<float> (0, 0, 932, 224).reduced (10.0f, 10.0f);
    ArtStyle::drawSoftShadow (g, r, 44.0f, 8.0f, p.light ? 0.18f : 0.5f);
    ArtStyle::drawPlate (g, r, 44.0f, p.plateTop, p.plateBottom, p.plateEdge, p.plateHighlight.withAlpha (p.light ? 0.9f : 0.55f));
    return image;
}

juce::Image ChromeArt::topBar (const ArtStyle::Palette& p) const
{
    return surface (3728, 342, p, { juce::Colour (30, 30, 32), juce::Colour (17, 17, 18) },
                    { juce::Colour (222, 222, 220), juce::Colour (196, 196, 194) }, p.light ? 0.012f : 0.018f, 11,
                    [&p] (juce::Graphics& g, juce::Rectangle<float> r)
                    {
                        // A faint sheen across the upper half.
                        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (p.light ? 0.25f : 0.035f), 0.0f, 0.0f,
                                                                 juce::Colours::transparentWhite, 0.0f, 170.0f, false));
                        g.fillRect (r.withHeight (170.0f));

                        // The edge onto the graph: a dark line with a lit line under it.
                        g.setColour (p.light ? juce::Colour (150, 150, 150) : juce::Colour (4, 4, 5));
                        g.fillRect (0.0f, 336.0f, 3728.0f, 4.0f);
                        g.setColour (p.light ? juce::Colour (240, 240, 240) : juce::Colour (52, 52, 55));
                        g.fillRect (0.0f, 340.0f, 3728.0f, 2.0f);

                        // Shallow wells under the three icon buttons on the right.
                        for (auto [x, w] : { std::pair { 3065.0f, 92.0f }, std::pair { 3261.0f, 103.0f }, std::pair { 3468.0f, 120.0f } })
                        {
                            const auto well = juce::Rectangle<float> (x + w * 0.5f - 90.0f, 81.0f, 180.0f, 180.0f);
                            g.setColour (juce::Colours::black.withAlpha (p.light ? 0.06f : 0.28f));
                            g.fillRoundedRectangle (well, 44.0f);
                            g.setColour (juce::Colours::white.withAlpha (p.light ? 0.6f : 0.05f));
                            g.drawRoundedRectangle (well.reduced (1.0f), 44.0f, 2.0f);
                        }
                    });
}

juce::Image ChromeArt::bottomBar (const ArtStyle::Palette& p) const
{
    // Both variants stay mid-dark: the slider names on this bar are light in either theme.
    return surface (3728, 348, p, { juce::Colour (22, 22, 24), juce::Colour (10, 10, 11) },
                    { juce::Colour (92, 92, 94), juce::Colour (70, 70, 72) }, 0.016f, 12,
                    [&p] (juce::Graphics& g, juce::Rectangle<float>)
                    {
                        g.setColour (p.light ? juce::Colour (120, 120, 122) : juce::Colour (48, 48, 50));
                        g.fillRect (0.0f, 0.0f, 3728.0f, 2.0f);
                        g.setColour (p.light ? juce::Colour (50, 50, 52) : juce::Colour (3, 3, 4));
                        g.fillRect (0.0f, 2.0f, 3728.0f, 3.0f);

                        // The slider strip sits in a long shallow channel.
                        const juce::Rectangle<float> strip (145.0f, 111.0f, 3438.0f, 124.0f);
                        const auto channel = strip.expanded (36.0f, 30.0f);
                        g.setColour (juce::Colours::black.withAlpha (p.light ? 0.16f : 0.32f));
                        g.fillRoundedRectangle (channel, 62.0f);
                        g.setColour (juce::Colours::white.withAlpha (p.light ? 0.12f : 0.05f));
                        g.drawRoundedRectangle (channel.translated (0.0f, 2.0f), 62.0f, 2.0f);
                        g.setColour (juce::Colours::black.withAlpha (p.light ? 0.25f : 0.5f));
                        g.drawRoundedRectangle (channel, 62.0f, 2.0f);
                    });
}

juce::Image ChromeArt::cornerGrip (const ArtStyle::Palette& p) const
{
    auto image = blank (73, 73);
    juce::Graphics g (image);
    // Three diagonal grip lines, shortest in the corner.
    for (int i = 0; i < 3; ++i)
    {
        const float d = 22.0f + 20.0f * (float) i;
        juce::Path line;
        line.startNewSubPath (67.0f - d, 67.0f);
        line.lineTo (67.0f, 67.0f - d);
        g.setColour (p.grip);
        g.strokePath (line, juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    return image;
}

juce::Image ChromeArt::graphFrame (const ArtStyle::Palette& p) const
{
    return surface (3728, 2194, p, { juce::Colour (14, 14, 15), juce::Colour (9, 9, 10) },
                    { juce::Colour (104, 104, 106), juce::Colour (88, 88, 90) }, p.light ? 0.012f : 0.016f, 13,
                    [&p] (juce::Graphics& g, juce::Rectangle<float> all)
                    {
                        // The graph sits in a recess; the graph paints its own face inside.
                        const juce::Rectangle<float> graph (50.0f, 50.0f, 3628.0f, 1934.0f);
                        const auto recess = graph.expanded (14.0f);
                        g.setColour (juce::Colours::black.withAlpha (p.light ? 0.3f : 0.7f));
                        g.fillRoundedRectangle (recess, 34.0f);
                        g.setColour (juce::Colours::white.withAlpha (p.light ? 0.22f : 0.06f));
                        g.drawRoundedRectangle (recess.expanded (2.0f).translated (0.0f, 2.0f), 36.0f, 2.0f);

                        // The toolbar's plate under the graph; the maker's mark sits at its right end.
                        const juce::Rectangle<float> toolbar (36.0f, 2010.0f, 3656.0f, 172.0f);
                        ArtStyle::drawPlate (g, toolbar, 50.0f, p.light ? juce::Colour (122, 122, 124) : juce::Colour (27, 27, 29),
                                             p.light ? juce::Colour (100, 100, 102) : juce::Colour (17, 17, 18),
                                             p.light ? juce::Colour (70, 70, 72) : juce::Colour (5, 5, 6),
                                             juce::Colours::white.withAlpha (p.light ? 0.3f : 0.08f));
                        vignette (g, all, p.light ? 0.12f : 0.3f);
                    });
}

std::array<juce::Point<float>, 4> ChromeArt::knobCentres (bool rightColumn)
{
    // Knob squares of 606 start 202 in from the column's left edge and 304 below its top, in
    // two rows 831 apart; the right column's second knob sits 2 further right.
    const float second = rightColumn ? 1057.0f : 1055.0f;
    return { juce::Point<float> (202.0f + 303.0f, 304.0f + 303.0f), juce::Point<float> (second + 303.0f, 607.0f),
             juce::Point<float> (505.0f, 1438.0f), juce::Point<float> (second + 303.0f, 1438.0f) };
}

void ChromeArt::drawKnobWells (juce::Graphics& g, bool rightColumn, const ArtStyle::Palette& p) const
{
    const float twoPi = juce::MathConstants<float>::twoPi;
    const auto centres = knobCentres (rightColumn);
    for (size_t knob = 0; knob < centres.size(); ++knob)
    {
        const auto c = centres[knob];
        // A shallow round bed under each knob, lit from above...
        const float bed = 330.0f;
        juce::ColourGradient shade (juce::Colours::black.withAlpha (p.light ? 0.22f : 0.5f), c.x, c.y,
                                    juce::Colours::transparentBlack, c.x, c.y + bed, true);
        shade.addColour (0.75, juce::Colours::black.withAlpha (p.light ? 0.16f : 0.35f));
        g.setGradientFill (shade);
        g.fillEllipse (c.x - bed, c.y - bed, bed * 2.0f, bed * 2.0f);

        // ...a groove for the value ring the knob paints on top...
        const float r = valueRingRadius;
        g.setColour (juce::Colours::black.withAlpha (p.light ? 0.25f : 0.55f));
        g.drawEllipse (c.x - r, c.y - r, r * 2.0f, r * 2.0f, 30.0f);
        g.setColour (juce::Colours::white.withAlpha (p.light ? 0.16f : 0.05f));
        g.drawEllipse (c.x - r - 15.0f, c.y - r - 13.0f, (r + 15.0f) * 2.0f, (r + 15.0f) * 2.0f, 2.0f);

        // ...and a scale between the position dot's orbit and the ring: the travel starts and
        // ends straight below the knob and runs clockwise.
        const int ticks = 24;
        for (int i = 0; i < ticks; ++i)
        {
            const float a = twoPi * (float) i / (float) ticks;
            const bool major = i % 6 == 0;
            const float r1 = major ? 224.0f : 230.0f, r2 = major ? 248.0f : 242.0f;
            const juce::Point<float> dir (-std::sin (a), std::cos (a));
            g.setColour (p.light ? juce::Colours::black.withAlpha (major ? 0.45f : 0.28f)
                                 : juce::Colours::white.withAlpha (major ? 0.3f : 0.14f));
            g.drawLine ({ c + dir * r1, c + dir * r2 }, major ? 6.0f : 4.0f);
        }

        // A name plate under the knob keeps its light name readable on either ground. The
        // profile's macros take names as long as "VIBRATO AMOUNT": their plates span the knob.
        // In the WARP column the switches beside Pitch and Feedback start 187 right of the
        // centre, so those plates end short of them.
        const bool besideSwitch = ! rightColumn && knob % 2 == 1;
        const float plateWidth = rightColumn ? 600.0f : (besideSwitch ? 360.0f : 440.0f);
        const juce::Rectangle<float> plate (c.x - plateWidth / 2.0f, c.y + 344.0f, plateWidth, 88.0f);
        g.setColour (p.light ? juce::Colour (58, 58, 60).withAlpha (0.92f) : juce::Colours::black.withAlpha (0.4f));
        g.fillRoundedRectangle (plate, 44.0f);
        g.setColour (juce::Colours::white.withAlpha (p.light ? 0.35f : 0.06f));
        g.drawRoundedRectangle (plate.translated (0.0f, 2.0f).reduced (1.0f), 43.0f, 2.0f);
        g.setColour (juce::Colours::black.withAlpha (p.light ? 0.35f : 0.6f));
        g.drawRoundedRectangle (plate.reduced (1.0f), 43.0f, 2.0f);
    }
}

juce::Image ChromeArt::warpTexture (const ArtStyle::Palette& p) const
{
    return surface (1863, 1968, p, { juce::Colour (21, 21, 23), juce::Colour (11, 11, 12) },
                    { juce::Colour (118, 118, 120), juce::Colour (96, 96, 98) }, p.light ? 0.014f : 0.02f, 21,
                    [this, &p] (juce::Graphics& g, juce::Rectangle<float> all)
                    {
                        vignette (g, all, p.light ? 0.15f : 0.35f);
                        drawKnobWells (g, false, p);
                        // The right edge meets the PROFILE column.
                        g.setColour (juce::Colours::black.withAlpha (0.5f));
                        g.fillRect (1859.0f, 0.0f, 4.0f, 1968.0f);
                    });
}

juce::Image ChromeArt::profileTexture() const
{
    // One variant for both themes: a dark ground with faint diagonal stripes.
    const Ground ground { juce::Colour (33, 33, 36), juce::Colour (19, 19, 21) };
    return surface (1865, 1968, ArtStyle::dark(), ground, ground, 0.02f, 22,
                    [this] (juce::Graphics& g, juce::Rectangle<float> all)
                    {
                        g.setColour (juce::Colours::white.withAlpha (0.018f));
                        for (float x = -2000.0f; x < 1865.0f; x += 28.0f)
                        {
                            juce::Path stripe;
                            stripe.addQuadrilateral (x, 1968.0f, x + 10.0f, 1968.0f, x + 10.0f + 1968.0f, 0.0f, x + 1968.0f, 0.0f);
                            g.fillPath (stripe);
                        }
                        vignette (g, all, 0.35f);
                        drawKnobWells (g, true, ArtStyle::dark());
                    });
}

void ChromeArt::drawHeaderPlate (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, bool recessed) const
{
    ArtStyle::drawSoftShadow (g, r, 30.0f, 10.0f, 0.6f);
    const auto top = recessed ? c.darker (0.25f) : c.brighter (0.12f);
    const auto bottom = recessed ? c.darker (0.05f) : c.darker (0.22f);
    ArtStyle::drawPlate (g, r, 30.0f, top, bottom, c.darker (0.9f), recessed ? c.darker (0.6f) : c.brighter (0.6f), 3.0f);
}

juce::Image ChromeArt::warpHeader (juce::Colour c) const
{
    auto image = blank (1855, 180);
    juce::Graphics g (image);
    const juce::Rectangle<float> plate (6.0f, 15.0f, 1843.0f, 150.0f);
    drawHeaderPlate (g, plate, c, false);
    ArtStyle::drawSpacedText (g, "WARP", style.semiBold (92.0f), 0.22f, plate, headerText());
    return image;
}

juce::Image ChromeArt::profileHeader (juce::Colour c) const
{
    auto image = blank (1857, 180);
    juce::Graphics g (image);
    const juce::Rectangle<float> label (6.0f, 15.0f, 610.0f, 150.0f);
    drawHeaderPlate (g, label, c, false);
    ArtStyle::drawSpacedText (g, "PROFILE", style.semiBold (80.0f), 0.16f, label, headerText());
    // The profile bar writes the profile's name over this part.
    drawHeaderPlate (g, juce::Rectangle<float> (628.0f, 15.0f, 1213.0f, 150.0f), c, true);
    return image;
}
