/*
 * Checks the sizes the look and feel works out, first as plain numbers and then as painted pixels.
 * layOutScrollbar() and layOutToggle() are static and need no fixture, so their tables can try
 * empty sizes directly. The fixture tests then call the font and drawing methods on a real object,
 * and the places they sample follow from the same layout figures.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/PaintedImage.h"

#include "core/Parameters.h"
#include "toolkit/DecentFontSizeLAF.h"
#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
using Rect = juce::Rectangle<float>;

bool finite (Rect r)
{
    return std::isfinite (r.getX()) && std::isfinite (r.getY()) && std::isfinite (r.getWidth()) && std::isfinite (r.getHeight());
}

struct LookAndFeelFixture : ::testing::Test
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob viewGlob { parameters };
    DecentFontSizeLAF laf { viewGlob };
};
} // namespace

TEST (DecentFontSizeLAFGeometry, ScrollbarTrackAndThumb)
{
    struct Case
    {
        const char* name;
        int x, y, width, height, thumbStart, thumbSize;
        Rect track, thumb;
    };
    // The track takes 64 off the width and 80 off the height, stopped at 0, and starts 40 down:
    // 1000 gives 920. The thumb is scaled by track over bar height, 0.92: its size is 200 * 0.92 =
    // 184 and its top (100 + 40) * 0.92 = 128.8, with y not added. Once the track has no height,
    // the thumb's top and height are both 0.
    const Case cases[] = {
        { "default", 0, 0, 96, 1000, 100, 200, { 0, 40, 32, 920 }, { 0, 128.8f, 32, 184 } },
        { "offset", 10, 5, 96, 1000, 100, 200, { 10, 45, 32, 920 }, { 10, 128.8f, 32, 184 } },
        { "narrower than 64", 0, 0, 60, 1000, 100, 200, { 0, 40, 0, 920 }, { 0, 128.8f, 0, 184 } },
        { "negative width", 0, 0, -20, 1000, 100, 200, { 0, 40, 0, 920 }, { 0, 128.8f, 0, 184 } },
        { "shorter than 80", 0, 0, 96, 50, 10, 20, { 0, 40, 32, 0 }, { 0, 0, 32, 0 } },
        { "exactly 80", 0, 0, 96, 80, 10, 20, { 0, 40, 32, 0 }, { 0, 0, 32, 0 } },
        { "no height", 0, 0, 96, 0, 0, 0, { 0, 40, 32, 0 }, { 0, 0, 32, 0 } },
        { "negative height", 0, 0, 96, -5, 3, 4, { 0, 40, 32, 0 }, { 0, 0, 32, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = DecentFontSizeLAF::layOutScrollbar (c.x, c.y, c.width, c.height, c.thumbStart, c.thumbSize);
        ASSERT_TRUE (finite (layout.track) && finite (layout.thumb));
        EXPECT_GE (layout.thumb.getHeight(), 0.0f);
        for (auto [got, expected] : { std::pair { layout.track, c.track }, std::pair { layout.thumb, c.thumb } })
        {
            EXPECT_NEAR (got.getX(), expected.getX(), 1e-3f);
            EXPECT_NEAR (got.getY(), expected.getY(), 1e-3f);
            EXPECT_NEAR (got.getWidth(), expected.getWidth(), 1e-3f);
            EXPECT_NEAR (got.getHeight(), expected.getHeight(), 1e-3f);
        }
    }
}

TEST (DecentFontSizeLAFGeometry, ToggleBoxAndTextPlace)
{
    struct Case { int height; float fontSize; Rect tickBox; int textLeft; };
    // The font is three quarters of the height, at most 70; the tick box is 1.1 times the font and
    // centred. For 40: font 30, box 33, top (40 - 33) / 2 = 3.5, and the text starts 10 past the
    // box's width, at 43.
    const Case cases[] = {
        { 120, 70.0f, { 4, 21.5f, 77, 77 }, 87 },
        { 40, 30.0f, { 4, 3.5f, 33, 33 }, 43 },
        { 0, 0.0f, { 4, 0, 0, 0 }, 10 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        const auto layout = DecentFontSizeLAF::layOutToggle (c.height);
        EXPECT_FLOAT_EQ (layout.fontSize, c.fontSize);
        EXPECT_FLOAT_EQ (layout.tickBox.getX(), c.tickBox.getX());
        EXPECT_FLOAT_EQ (layout.tickBox.getY(), c.tickBox.getY());
        EXPECT_FLOAT_EQ (layout.tickBox.getWidth(), c.tickBox.getWidth());
        EXPECT_FLOAT_EQ (layout.tickBox.getHeight(), c.tickBox.getHeight());
        EXPECT_EQ (layout.textLeft, c.textLeft);
    }
}

TEST_F (LookAndFeelFixture, StockWidgetsTakeTheInterfaceFontWhateverTheyAskFor)
{
    juce::Label label;
    label.setFont (juce::Font (12.0f, juce::Font::italic));
    juce::TextButton button;
    juce::ComboBox box;

    const auto expected = ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold);
    for (const auto& font : { laf.getLabelFont (label), laf.getTextButtonFont (button, 10), laf.getComboBoxFont (box), laf.getPopupMenuFont() })
    {
        // 1.05 times the 70 asked of getFont(), whatever the label's size of 12 or the button's
        // height of 10 suggest.
        EXPECT_FLOAT_EQ (font.getHeight(), 73.5f);
        EXPECT_EQ (font.getTypefaceName(), expected.getTypefaceName());
        EXPECT_FALSE (font.isItalic());
    }
    EXPECT_EQ (laf.getDefaultScrollbarWidth(), 96);
}

TEST_F (LookAndFeelFixture, ScrollbarPaintsBackgroundTrackAndThumbAtAnySize)
{
    juce::ScrollBar bar (true);
    const juce::Colour track (DecentFontSizeLAF::trackColour);

    struct Sample { int x, y; juce::Colour colour; };
    struct Case { int height; std::vector<Sample> samples; };
    // For height 1000 the thumb covers y 128.8 to 312.8, so 200 hits it and 500 the bare track; x
    // 80 is right of the 32-wide track and y 20 above its start at 40. From 80 down no track is
    // left, just background.
    const Case cases[] = {
        { 1000, { { 16, 200, MyAssets::label1() }, { 16, 500, track }, { 80, 500, laf.backgroundColour }, { 16, 20, laf.backgroundColour } } },
        { 60, { { 16, 30, laf.backgroundColour }, { 80, 30, laf.backgroundColour } } },
        { 1, { { 16, 0, laf.backgroundColour } } },
        { 0, { { 16, 5, laf.backgroundColour } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        // At least 10 rows, since a JUCE image needs a height above zero and the sample at y 5 has
        // to exist.
        juce::Image image (juce::Image::ARGB, 96, std::max (c.height, 10), true);
        juce::Graphics g (image);
        laf.drawScrollbar (g, bar, 0, 0, 96, c.height, true, 100, 200, false, false);

        for (const auto& s : c.samples)
            EXPECT_EQ (image.getPixelAt (s.x, s.y), s.colour) << s.x << ", " << s.y;
    }
}

TEST_F (LookAndFeelFixture, ToggleButtonIsAsWideAsItsTextAndTick)
{
    juce::ToggleButton toggle ("Snap to grid");
    toggle.setLookAndFeel (&laf);
    toggle.setSize (10, 120);
    laf.changeToggleButtonWidthToFitText (toggle);

    const auto textWidth = ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold).getStringWidthFloat ("Snap to grid");
    // 77 is the tick box at height 120. Of the 14, 10 lie before the text, which starts at 87, and
    // 4 after it.
    EXPECT_EQ (toggle.getWidth(), (int) std::ceil (textWidth) + 77 + 14);
    EXPECT_EQ (toggle.getHeight(), 120);

    // The tick box's outline lies at x 4..81; the text starts at 87.
    toggle.setToggleState (true, juce::dontSendNotification);
    const PaintedImage painted (toggle, 1.0f);
    bool inkInBox = false;
    for (int x = 4; x < 81; ++x)
        inkInBox |= painted.at ((float) x, 60).getAlpha() > 0;
    EXPECT_TRUE (inkInBox);
    toggle.setLookAndFeel (nullptr);
}
