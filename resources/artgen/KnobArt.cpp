/*
 * Paints knob faces as images, in two stages. The constructor builds the still parts from back to
 * front in one base image: shadow, coloured collar, cap side and lit top. frame() copies that base
 * and strokes a pointer at the angle frameAngle() gives, so frames can be asked for in any order.
 */
#include "KnobArt.h"

namespace
{
constexpr float centre = KnobArt::size * 0.5f;
constexpr float capRadius = 106.0f;
// The centre lies at 123, so 10 pixels remain around the rim. The largest shadow disc needs nearly
// all of it: 118.4 in radius and 4.5 down reaches 122.9.
constexpr float rimRadius = 113.0f;

juce::Point<float> along (float angle, float radius)
{
    // Angle 0 is straight down; angles grow clockwise on screen.
    return { centre - radius * std::sin (angle), centre + radius * std::cos (angle) };
}

juce::Rectangle<float> circle (float radius) { return juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre ({ centre, centre }); }
}

float KnobArt::frameAngle (int k, int n)
{
    // Dividing by n - 1 makes the first and last frames both point straight down; with n = 49,
    // frame 24 gives pi, straight up. A single frame returns 0 and avoids dividing by zero.
    return n > 1 ? juce::MathConstants<float>::twoPi * (float) k / (float) (n - 1) : 0.0f;
}

KnobArt::KnobArt (Face f, juce::Colour c) : base (juce::Image::ARGB, size, size, true), face (f), colour (c)
{
    juce::Graphics g (base);

    // Shadow falling below the knob.
    for (int i = 9; i > 0; --i)
    {
        // The widest disc comes first and is the faintest, about 0.011 against 0.1 for the
        // smallest, so the shadow darkens inwards.
        g.setColour (juce::Colours::black.withAlpha (0.1f * (float) (10 - i) / 9.0f));
        g.fillEllipse (circle (rimRadius + (float) i * 0.6f).translated (0.0f, (float) i * 0.5f));
    }

    // A thin ring in the profile's colour: the knob's collar.
    g.setColour (colour.withAlpha (0.2f));
    g.drawEllipse (circle (rimRadius - 1.0f), 8.0f);
    g.setColour (colour);
    g.drawEllipse (circle (rimRadius - 1.0f), 3.0f);
    g.setColour (juce::Colour (8, 8, 9));
    // Covers the inner part of the soft collar and leaves a dark gap of 3 pixels around the cap.
    g.fillEllipse (circle (capRadius + 3.0f));

    // The cap's side, lit from above.
    const auto cap = circle (capRadius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (92, 92, 97), centre, cap.getY(), juce::Colour (18, 18, 20), centre,
                                             cap.getBottom(), false));
    g.fillEllipse (cap);

    // Gives 96 for warp and 90 for macro, where the wider side leaves room for the grooves.
    // frame() repeats this sum, so change both.
    const float topRadius = face == Face::warp ? capRadius - 10.0f : capRadius - 16.0f;
    if (face == Face::macro)
    {
        // Knurled skirt between the side and the top.
        for (int i = 0; i < 60; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * ((float) i + 0.5f) / 60.0f;
            g.setColour (juce::Colours::black.withAlpha (0.45f));
            g.drawLine ({ along (a, capRadius - 2.0f), along (a, topRadius + 1.0f) }, 2.5f);
        }
    }

    // The top: a slightly domed face, turned on a lathe.
    const auto top = circle (topRadius);
    g.setGradientFill (juce::ColourGradient (juce::Colour (56, 56, 60), centre, top.getY(), juce::Colour (30, 30, 33), centre,
                                             top.getBottom(), false));
    g.fillEllipse (top);
    juce::ColourGradient spot (juce::Colours::white.withAlpha (0.1f), centre, centre - topRadius * 0.45f,
                               juce::Colours::transparentWhite, centre, centre + topRadius * 0.5f, true);
    g.setGradientFill (spot);
    g.fillEllipse (top);

    // Edge of the top: dark below, catching the light above.
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (top, 2.0f);
    juce::Path rim;
    // This arc measures its angles from the top, unlike along(), so it spans about 63 degrees
    // either side of straight up.
    rim.addCentredArc (centre, centre, topRadius - 1.5f, topRadius - 1.5f, 0.0f, -1.1f, 1.1f, true);
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (rim, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

juce::Image KnobArt::frame (int k, int n) const
{
    // juce::Image shares its pixels when copied; without createCopy() the pointers would pile up
    // in the base.
    auto image = base.createCopy();
    juce::Graphics g (image);
    const float angle = frameAngle (k, n);
    const float inner = 30.0f;
    const float outer = (face == Face::warp ? capRadius - 10.0f : capRadius - 16.0f) - 10.0f;
    juce::Path line;
    line.startNewSubPath (along (angle, inner));
    line.lineTo (along (angle, outer));

    const auto stroke = [&g, &line] (float width)
    { g.strokePath (line, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)); };

    // A groove cut into the top, filled with the profile's colour, glowing slightly.
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    stroke (15.0f);
    // Strokes of 25, 20 and 15 overlap, so the glow is strongest next to the line and fades
    // outwards.
    for (int i = 3; i > 0; --i)
    {
        g.setColour (colour.withAlpha (0.08f));
        stroke (10.0f + 5.0f * (float) i);
    }
    g.setColour (colour);
    stroke (9.0f);
    g.setColour (juce::Colours::white.withAlpha (0.4f));
    stroke (2.5f);
    return image;
}
