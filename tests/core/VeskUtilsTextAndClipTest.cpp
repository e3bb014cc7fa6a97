#include <gtest/gtest.h>

#include "core/VeskUtils.h"

TEST (VeskUtilsTitleCase, CapitalisesEveryWordAndLowersTheRest)
{
    struct Case { juce::String in, out; };
    const Case cases[] = {
        { "basic GLITCH", "Basic Glitch" },
        { "hello-world", "Hello-World" },
        { "80s vibes", "80s Vibes" },
        { "don't stop", "Don't Stop" },
        { juce::CharPointer_UTF8 ("rock\xe2\x80\x99n\xe2\x80\x99roll"), juce::CharPointer_UTF8 ("Rock\xe2\x80\x99n\xe2\x80\x99roll") },
        { "", "" },
        { "  two   spaces,,comma", "  Two   Spaces,,Comma" },
        // Accented letters are letters: no capital in the middle of a word.
        { juce::CharPointer_UTF8 ("\xc3\xa9t\xc3\xa9 \xc3\x89T\xc3\x89"), juce::CharPointer_UTF8 ("\xc3\x89t\xc3\xa9 \xc3\x89t\xc3\xa9") },
        { juce::CharPointer_UTF8 ("r\xc3\xa9sonance \xe2\x80\x94 night"), juce::CharPointer_UTF8 ("R\xc3\xa9sonance \xe2\x80\x94 Night") },
    };

    for (const auto& c : cases)
        EXPECT_EQ (VeskUtils::titleCase (c.in), c.out) << c.in;
}

namespace
{
// A 100 x 40 area painted white through the clip; returns which sample points got paint.
juce::Image clippedFill (void (*clip) (juce::Graphics&, float))
{
    juce::Image image (juce::Image::ARGB, 140, 80, true);
    juce::Graphics g (image);
    g.reduceClipRegion (20, 20, 100, 40);
    clip (g, 16.0f);
    g.fillAll (juce::Colours::white);
    return image;
}

bool painted (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() > 200; }
} // namespace

TEST (VeskUtilsRoundedClip, RoundsOnlyTheTopOrOnlyTheBottomCorners)
{
    struct Sample { int x, y; bool top, bottom; };
    // Corners of the 100 x 40 area at (20, 20), a point 2 units in from each corner, edge
    // middles and the centre.
    const Sample samples[] = {
        { 21, 21, false, true }, { 118, 21, false, true },   // top corners
        { 21, 58, true, false }, { 118, 58, true, false },   // bottom corners
        { 70, 20, true, true }, { 70, 59, true, true },      // edge middles
        { 20, 40, true, true }, { 119, 40, true, true },
        { 70, 40, true, true },
        { 10, 40, false, false }, { 70, 65, false, false },  // outside the area
    };

    const auto top = clippedFill (&VeskUtils::roundedClipTop);
    const auto bottom = clippedFill (&VeskUtils::roundedClipBottom);

    for (const auto& s : samples)
    {
        EXPECT_EQ (painted (top, s.x, s.y), s.top) << "top clip at " << s.x << ", " << s.y;
        EXPECT_EQ (painted (bottom, s.x, s.y), s.bottom) << "bottom clip at " << s.x << ", " << s.y;
    }
}
