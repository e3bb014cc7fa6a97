#include "KnobArt.h"

namespace
{
constexpr float centre = KnobArt::size * 0.5f;
constexpr float capRadius = 100.0f;

juce::Point<float> along (float angle, float radius)
{
    // Angle 0 is straight down; angles grow clockwise on screen.
    return { centre - radius * std::sin (angle), centre + radius * std::cos (angle) };
}
}

float KnobArt::frameAngle (int k, int n)
{
    return n > 1 ? juce::MathConstants<float>::twoPi * (float) k / (float) (n - 1) : 0.0f;
}

KnobArt::KnobArt (Face f, juce::Colour c) : base (juce::Image::ARGB, size, size, true), face (f), colour (c)
{
    juce::Graphics g (base);
    const auto cap = juce::Rectangle<float> (capRadius * 2.0f, capRadius * 2.0f).withCentre ({ centre, centre });

    // Shadow falling below the cap.
    for (int i = 18; i > 0; --i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.06f * (float) (19 - i) / 18.0f));
        g.fillEllipse (cap.expanded ((float) i).translated (0.0f, (float) i * 0.5f));
    }

    // A thin ring in the profile's colour around the cap.
    g.setColour (colour.withAlpha (0.9f));
    g.drawEllipse (cap.expanded (6.0f), 3.0f);
    g.setColour (colour.withAlpha (0.18f));
    g.drawEllipse (cap.expanded (6.0f), 9.0f);

    // The cap, lit from above.
    g.setGradientFill (juce::ColourGradient (juce::Colour (70, 70, 74), centre, cap.getY(), juce::Colour (22, 22, 24), centre,
                                             cap.getBottom(), false));
    g.fillEllipse (cap);
    g.setColour (juce::Colour (8, 8, 9));
    g.drawEllipse (cap, 2.5f);

    // Inner top: a slightly domed face with a soft spot of light.
    const auto top = cap.reduced (face == Face::warp ? 16.0f : 22.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (52, 52, 56), centre, top.getY(), juce::Colour (30, 30, 33), centre,
                                             top.getBottom(), false));
    g.fillEllipse (top);
    juce::ColourGradient spot (juce::Colours::white.withAlpha (0.09f), centre, top.getY() + top.getHeight() * 0.25f,
                               juce::Colours::transparentWhite, centre, top.getY() + top.getHeight() * 0.75f, true);
    g.setGradientFill (spot);
    g.fillEllipse (top);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawEllipse (top.reduced (1.0f), 1.5f);

    if (face == Face::macro)
    {
        // Knurled skirt: short ticks round the cap's edge.
        for (int i = 0; i < 48; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / 48.0f;
            const auto p1 = along (a, capRadius - 4.0f), p2 = along (a, capRadius - 17.0f);
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.drawLine ({ p1, p2 }, 3.0f);
        }
    }
}

juce::Image KnobArt::frame (int k, int n) const
{
    auto image = base.createCopy();
    juce::Graphics g (image);
    const float angle = frameAngle (k, n);
    const float inner = face == Face::warp ? 34.0f : 40.0f;
    const float outer = capRadius - (face == Face::warp ? 14.0f : 24.0f);
    const juce::Line<float> pointer (along (angle, inner), along (angle, outer));

    // Glow, then the pointer itself.
    for (int i = 4; i > 0; --i)
    {
        g.setColour (colour.withAlpha (0.07f));
        juce::Path glow;
        glow.startNewSubPath (pointer.getStart());
        glow.lineTo (pointer.getEnd());
        g.strokePath (glow, juce::PathStrokeType (10.0f + 6.0f * (float) i, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
    juce::Path line;
    line.startNewSubPath (pointer.getStart());
    line.lineTo (pointer.getEnd());
    g.setColour (colour);
    g.strokePath (line, juce::PathStrokeType (10.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.strokePath (line, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}
