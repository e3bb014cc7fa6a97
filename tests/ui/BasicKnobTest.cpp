/*
 * Checks a BasicKnob from outside: the text made from a number, where its square slider lies, how
 * its ring looks in painted pixels, and which screen points accept a modulation drop. The fixture
 * supplies the parameter and viewGlob, and the widget tests build their own knobs on them. A knob
 * needs its bounds before it is painted or dropped on, since both results depend on them.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "toolkit/BasicKnob.h"

#include <cmath>
#include <limits>

namespace
{
struct KnobPanel : WidgetFixture
{
    MPF& parameter = *parameters.lfo1Amount;

    // The design point on the middle of the ring at a position 0..1 of its travel, for a knob
    // whose square starts at the top left.
    static juce::Point<float> ringPoint (float side, float position)
    {
        // The ring lies 2 units inside the square: side 400 gives k 396, a stroke t of 15.84 and a
        // mid-stroke radius r of 190.08 around (200, 200).
        const auto k = side - 4.0f;
        const auto t = std::max (0.04f * k, 2.0f);
        const auto r = k / 2.0f - t / 2.0f;
        // Angles run clockwise from the top: position 0 is at the lower left (225 degrees), 0.5 at
        // the top, 1 at the lower right.
        const auto angle = position * 1.5f * juce::MathConstants<float>::pi + 1.25f * juce::MathConstants<float>::pi;
        return { 2.0f + k / 2.0f + r * std::sin (angle), 2.0f + k / 2.0f - r * std::cos (angle) };
    }
};
} // namespace

TEST (BasicKnob, ValueTextsHaveMoreDecimalsTheSmallerTheValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Magnitude, not sign, picks the decimals: -12.5 gets three, just as 12.3456 does. NaN reads
    // as zero.
    const struct { float value; const char* text; } cases[] = {
        { 100.0f, "100.00" }, { -12.5f, "-12.500" }, { 0.001f, "0.00100" }, { 123.456f, "123.46" },
        { 12.3456f, "12.346" }, { 0.5f, "0.50000" }, { 1.0f, "1.0000" }, { 1.0e7f, "10000000.00" }, { nan, "0.00000" },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (BasicKnob::formatValue (c.value), c.text);
    }
}

TEST_F (KnobPanel, TheKnobSitsLeftAndTheTextsTakeTheRest)
{
    // The side is the smaller of the height and the width less 270, centred vertically and inset
    // by 2: 900 x 800 gives 630, hence 626 at y 85 + 2. At width 270 it stops at zero.
    const struct { int w, h; juce::Rectangle<int> slider; } cases[] = {
        { 900, 400, { 2, 2, 396, 396 } },
        { 900, 800, { 2, 87, 626, 626 } },
        { 270, 400, { 2, 202, 0, 0 } },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        BasicKnob knob (parameter, viewGlob, nullptr);
        knob.setBounds (0, 0, c.w, c.h);
        EXPECT_EQ (knob.getSlider().getBounds(), c.slider);
    }
}

TEST_F (KnobPanel, TheModulationRingDarkensTheValueRingBetweenValueAndModulatedValue)
{
    parameter.setValueNotifyingHost (0.8f);
    BasicKnob knob (parameter, viewGlob, nullptr);
    knob.setBounds (0, 0, 670, 400);

    // The value stays at 0.8. Position 0.6 lies between 0.4 and 0.8 and so is darkened, while 0.2
    // lies below both.
    const struct { const char* name; float modulated; float position; juce::Colour expected; } cases[] = {
        { "no modulation: value ring", 0.8f, 0.6f, juce::Colours::white },
        { "modulated below: darkened", 0.4f, 0.6f, juce::Colour (128, 128, 128) },
        { "modulated below: below it the plain value ring", 0.4f, 0.2f, juce::Colours::white },
        { "modulated above the value: over the range ring", 1.0f, 0.9f, juce::Colour (30, 30, 30) },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        parameter.lastModulatedValue = c.modulated;
        const PaintedImage painted (knob, 1.0f);
        const auto p = ringPoint (400, c.position);
        const auto pixel = painted.at (p.x, p.y);
        EXPECT_LE (channelDistance (pixel, c.expected), 12) << pixel.toDisplayString (true);
    }
    parameter.lastModulatedValue = 0.0f;
}

TEST_F (KnobPanel, AKnobThinnerThanItsRingDrawsOnlyText)
{
    BasicKnob knob (parameter, viewGlob, nullptr);
    knob.setBounds (0, 0, 272, 400);
    const PaintedImage painted (knob, 1.0f);
    EXPECT_EQ (painted.at (1, 200).getAlpha(), 0);
}

TEST_F (KnobPanel, DropsCountInsideTheKnobEvenUnderAHiddenParent)
{
    juce::Component window;
    window.setBounds (0, 0, 2000, 600);
    BasicKnob knob (parameter, viewGlob, nullptr);
    window.addAndMakeVisible (knob);
    knob.setBounds (100, 100, 900, 400);
    window.addToDesktop (0);
    const int macro1 = 4;
    // This is x 450 inside the knob, right of the 396-wide slider, so the text part has to accept
    // drops too.
    const auto inside = knob.getScreenBounds().getCentre();
    const auto outside = knob.getScreenBounds().getTopLeft() - juce::Point<int> (10, 10);

    // Links stay on the shared parameter, so the case that adds one comes last.
    const struct { const char* name; bool knobVisible; juce::Point<int> point; size_t links; } cases[] = {
        { "outside", true, outside, 0 },
        { "knob hidden", false, inside, 0 },
        { "inside, parent hidden", true, inside, 1 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setVisible (false);
        knob.setVisible (c.knobVisible);
        viewGlob.modUX.modulationDropped (macro1, c.point);
        EXPECT_EQ (parameter.getInterLinks().size(), c.links);
    }
    window.removeFromDesktop();
}
