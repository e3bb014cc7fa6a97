/*
 * Tests the curve editor, and the panel that sets a graph above a row of fields, mostly by
 * painting into images in memory and reading pixels back. The fixture ties a FormulaEditor to the
 * shared formula and to a clock the tests move by hand, so glow and trail follow now instead of
 * real time. A typical test sets grid and points, makes the editor, sends mouse events or feeds
 * phases through a SignalWR_XY, then paints. The panel comes from paint() and the curve layer from
 * paintOverChildren(), and the order matters, since fading and needsRepaint() depend on what was
 * painted before.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "core/MPF.h"
#include "engine/SignalWR_XY.h"
#include "views/FormulaEditor.h"
#include "views/FormulaEditorWKnobs.h"
#include "views/XYWaveformVisualizer.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// The formula lives in the fixture and outlasts a counter declared inside a test, so each test
// removes its counter again before that goes out of scope.
struct GestureCounter : FormulaInteractionListener
{
    int starts = 0, ends = 0;
    void gestureStart() override { ++starts; }
    void gestureEnd() override { ++ends; }
};

struct GraphEditorFixture : WidgetFixture
{
    Formula& formula = parameters.timeWarp.formula;
    double now = 1000.0;

    std::unique_ptr<FormulaEditor> make (int width = 3728, int height = 1300)
    {
        auto editor = std::make_unique<FormulaEditor> (viewGlob, formula);
        // The clock reads the fixture's now, in milliseconds, through this, so an editor must not
        // outlive the fixture.
        editor->clock = [this] { return now; };
        editor->setBounds (0, 0, width, height);
        return editor;
    }

    // The normalised value at which "Graph Quantization" reads `cells`.
    void setGrid (int cells)
    {
        auto& q = *parameters.timeWarpQuantization;
        // Tries the normalised range in steps of a thousandth and keeps the first value that
        // rounds to the wanted count, so callers need not know how the parameter is scaled. The
        // parameter stays at that value for the paints that follow.
        for (int i = 0; i <= 1000; ++i)
        {
            q.setValueNotifyingHost ((float) i / 1000.0f);
            if ((int) std::round (q.getStaticValueScaled()) == cells)
                return;
        }
        // FAIL() returns from this helper alone, which is why the helper returns void; the calling
        // test is marked as failed but runs on.
        FAIL() << "no quantisation value gives " << cells;
    }

    // The editor's own drawing (panel, grid, guide lines), without the curve layer.
    static juce::Image paintPanel (FormulaEditor& editor)
    {
        // Cleared to transparent and kept in ordinary memory, so whatever paint() leaves untouched
        // reads as alpha 0.
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paint (g);
        return image;
    }

    static juce::Image paintCurveLayer (FormulaEditor& editor)
    {
        // Tests make editors as small as 0 by 0, so the image is held to at least one pixel each
        // way.
        juce::Image image (juce::Image::ARGB, juce::jmax (1, editor.getWidth()), juce::jmax (1, editor.getHeight()), true,
                           juce::SoftwareImageType());
        juce::Graphics g (image);
        editor.paintOverChildren (g);
        return image;
    }

    static juce::Colour pixel (const juce::Image& image, juce::Point<float> p)
    {
        // Rounding down finds the pixel that contains the point: an x of 1138.4 reads column 1138.
        return image.getPixelAt ((int) std::floor (p.x), (int) std::floor (p.y));
    }
};

// The composite of grey (128) at alpha a over a background channel value.
int overBackground (int background, double alpha)
{
    // A background of 28 under alpha 0.25 gives 28 + 100 * 0.25 = 53.
    return (int) std::lround (background + (128 - background) * alpha);
}
} // namespace

TEST_F (GraphEditorFixture, TheGridDrawsOneLineLessThanItsCellCountAtEveryQuantisation)
{
    struct Case { int quantisation; int cells; };
    // A quantisation of 0 still draws a grid, one of 16 cells. The graph's own edges are not
    // counted, so 16 cells make 15 lines.
    const Case cases[] = { { 0, 16 }, { 16, 16 }, { 24, 24 }, { 32, 32 }, { 48, 48 }, { 64, 64 } };

    for (const auto& c : cases)
    {
        setGrid (c.quantisation);
        auto editor = make();
        const auto image = paintPanel (*editor);

        // Half a finest cell above the middle: no horizontal line runs there.
        const int row = (int) editor->graphToLocal (0.0, 0.5 + 0.5 / c.cells).y;
        // Half a cell from the left edge no vertical line runs, so this pixel shows the bare panel
        // that the lines are measured against.
        const int background = image.getPixelAt ((int) editor->graphToLocal (0.5 / c.cells, 0.0).x, row).getRed();

        int lines = 0;
        bool inLine = false;
        // Starts and ends 10 units inside the graph to leave out its edges. Even the narrowest
        // cell, 3628 / 64 or about 57 units, is wider than that, so no inner line is skipped.
        for (int x = (int) editor->margin + 10; x < editor->getWidth() - (int) editor->margin - 10; ++x)
        {
            const bool lit = image.getPixelAt (x, row).getRed() > background;
            // A line may be several pixels wide, so only the step from dark to lit counts.
            lines += lit && ! inLine ? 1 : 0;
            inLine = lit;
        }
        EXPECT_EQ (lines, c.cells - 1) << "quantisation " << c.quantisation;
    }
}

TEST_F (GraphEditorFixture, EachGridLevelHasItsBaseAlpha)
{
    // The first line of each level (t = 1 / cells) in grey at the level's base alpha.
    struct Case { int quantisation; std::vector<int> cellsPerLevel; };
    // Levels double for as long as they divide the cell count, and the count itself comes last: 24
    // divides by 8 but not by 16, which gives 2, 4, 8, 24.
    const Case cases[] = {
        { 0, { 2, 4, 8, 16 } }, { 16, { 2, 4, 8, 16 } }, { 24, { 2, 4, 8, 24 } },
        { 32, { 2, 4, 8, 16, 32 } }, { 48, { 2, 4, 8, 16, 48 } }, { 64, { 2, 4, 8, 16, 32, 64 } },
    };

    for (const auto& c : cases)
    {
        setGrid (c.quantisation);
        auto editor = make();
        const auto image = paintPanel (*editor);
        const int cells = c.cellsPerLevel.back();
        const int row = (int) editor->graphToLocal (0.0, 0.5 + 0.5 / cells).y;
        const int background = image.getPixelAt ((int) editor->graphToLocal (0.5 / cells, 0.0).x, row).getRed();

        // Level 0 is expected at alpha 0.5, level 1 at 0.25, level 2 at 0.125. The line at 1/2 is
        // also 2/4 and 8/16, so the expected grey holds only if the coarsest level alone draws it.
        for (size_t level = 0; level < c.cellsPerLevel.size(); ++level)
        {
            const auto x = editor->graphToLocal (1.0 / c.cellsPerLevel[level], 0.0).x;
            const int red = image.getPixelAt ((int) x, row).getRed();
            EXPECT_NEAR (red, overBackground (background, std::pow (2.0, -(double) (level + 1))), 1)
                << "quantisation " << c.quantisation << ", level " << level;
        }
    }
}

TEST_F (GraphEditorFixture, TheLinesUnderADraggedPointGlowAndFadeAfterRelease)
{
    setGrid (16);
    formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 0.5, 0.0 }, { 1.0, 1.0, 0.0 } });
    auto editor = make();
    MouseSynth mouse (*editor);

    // Column 12 of 16 lies at 0.75, which is also 3/4, so its base alpha is the 0.25 of the
    // four-cell level.
    const auto lineX = [&] { return editor->graphToLocal (0.75, 0.0).x; };
    // Half a cell above the middle, clear of every horizontal line.
    const auto row = editor->graphToLocal (0.0, 0.5 + 1.0 / 32.0).y;

    const int background = pixel (paintPanel (*editor), { lineX() + 20.0f, row }).getRed();
    const int unlit = pixel (paintPanel (*editor), { lineX(), row }).getRed();
    EXPECT_NEAR (unlit, overBackground (background, 0.25), 1);

    mouse.down (editor->graphToLocal (0.5, 0.5));
    // 0.74 * 16 = 11.84 and 0.3 * 16 = 4.8, so column 12 and row 5 are the nearest lines and light
    // up fully.
    mouse.drag (editor->graphToLocal (0.74, 0.3));
    const int lit = pixel (paintPanel (*editor), { lineX(), row }).getRed();
    // A glow g raises the base alpha to the power 1 - 0.33 * g: full glow turns 0.25 into 0.25 ^
    // 0.67, about 0.395.
    EXPECT_NEAR (lit, overBackground (background, std::pow (0.25, 0.67)), 1);
    EXPECT_FLOAT_EQ (formula.columnGlow[12], 1.0f);
    EXPECT_FLOAT_EQ (formula.rowGlow[5], 1.0f);

    mouse.up (editor->graphToLocal (0.74, 0.3));
    now += 300.0;
    // The paint itself advances the fade, so columnGlow is read after it. 300 ms at 0.007 per ms
    // leave a glow of exp(-2.1), about 0.12, and an alpha near 0.264.
    const int fading = pixel (paintPanel (*editor), { lineX(), row }).getRed();
    EXPECT_NEAR (formula.columnGlow[12], std::exp (-0.007 * 300.0), 1e-4);
    EXPECT_NEAR (fading, overBackground (background, std::pow (0.25, 1.0 - 0.33 * std::exp (-2.1))), 1);
}

TEST_F (GraphEditorFixture, GuideLinesAreDrawnOnlyWhenEnabled)
{
    auto editor = make();
    const auto start = editor->graphToLocal (0.0, 1.0);
    const auto end = editor->graphToLocal (1.0, 0.0);
    // 25 units along the falling diagonal: inside its first dash, away from every grid line.
    const auto inDash = start + (end - start) * (25.0f / start.getDistanceFrom (end));

    editor->hideGuideLines = true;
    const auto hidden = pixel (paintPanel (*editor), inDash);
    editor->hideGuideLines = false;
    const auto shown = pixel (paintPanel (*editor), inDash);

    // Alpha 0.3 closes three tenths of the distance to grey; asking for more than a quarter leaves
    // some room for rounding.
    EXPECT_GT (shown.getRed() - hidden.getRed(), (128 - hidden.getRed()) / 4) << "grey at alpha 0.3 over the panel";
}

TEST_F (GraphEditorFixture, BothGuideLinesAreDashed)
{
    auto editor = make();
    editor->hideGuideLines = true;
    // Painted twice with only the guide lines differing, so a grid line that crosses a sampled
    // point cancels out.
    const auto without = paintPanel (*editor);
    editor->hideGuideLines = false;
    const auto with = paintPanel (*editor);

    struct Case { const char* what; juce::Point<double> end; };
    const Case cases[] = { { "to the bottom right", { 1.0, 0.0 } }, { "to the middle right", { 1.0, 0.5 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto start = editor->graphToLocal (0.0, 1.0);
        const auto end = editor->graphToLocal (c.end.x, c.end.y);
        // Turns a distance in local units into a point on the line, so both guide lines are
        // sampled at the same dash lengths whatever their slope.
        const auto along = [&] (float units) { return start + (end - start) * (units / start.getDistanceFrom (end)); };
        // Dashes of 50 on, 50 off: the first three dashes and the gaps between them.
        for (int dash = 0; dash < 3; ++dash)
        {
            const auto on = along (100.0f * (float) dash + 25.0f), off = along (100.0f * (float) dash + 75.0f);
            EXPECT_NE (pixel (with, on), pixel (without, on)) << "dash " << dash;
            EXPECT_EQ (pixel (with, off), pixel (without, off)) << "gap " << dash;
        }
    }
}

TEST_F (GraphEditorFixture, WithoutDisplaysThereIsNoPlayheadTrailOrReadCount)
{
    SignalWR_XY dry, wet;
    const std::vector<float> phases (300, 0.3f), samples (300, 0.5f);
    // The two signals hold different amounts, 300 and 120. Both displays are expected to read 120,
    // the smaller, so they show the same number of samples.
    dry.write (phases.data(), samples.data(), 300);
    wet.write (phases.data(), samples.data(), 120);

    struct Case { bool withDisplays; };
    for (const auto c : { Case { false }, Case { true } })
    {
        auto editor = make();
        XYWaveformVisualizer wetDisplay (wet, viewGlob, XYWaveformVisualizer::bothHalvesFilled);
        XYWaveformVisualizer dryDisplay (dry, viewGlob, XYWaveformVisualizer::bothHalvesOutlined);
        if (c.withDisplays)
        {
            editor->addBackgroundComponent (&wetDisplay);
            editor->addBackgroundComponent (&dryDisplay);
        }

        paintPanel (*editor);
        const auto layer = paintCurveLayer (*editor);
        // The playhead's middle, well below the curve (which stays above 0.8 here).
        const auto playhead = pixel (layer, { editor->graphToLocal (0.3, 0.0).x + 5.0f, (float) editor->getHeight() * 0.75f });

        if (c.withDisplays)
        {
            EXPECT_EQ (wetDisplay.readCount, 120);
            EXPECT_EQ (dryDisplay.readCount, 120);
            EXPECT_FLOAT_EQ (editor->getPhaseTrail().front(), 0.3f);
            EXPECT_LE (channelDistance (playhead, juce::Colour (89, 89, 89)), 3) << "premultiplied at alpha 0.25";
            EXPECT_NEAR (playhead.getFloatAlpha(), 0.25f, 0.01f);
            // The display was added after the editor got its size, so adding it has to lay it out
            // as well: 3728 by 1300 less the margin of 50 on each side.
            EXPECT_TRUE (wetDisplay.getBounds() == juce::Rectangle<int> (50, 50, 3628, 1200));
        }
        else
        {
            EXPECT_EQ (wetDisplay.readCount, 0);
            EXPECT_EQ (editor->getPhaseTrail(), std::vector<float> (12, 0.0f));
            EXPECT_EQ (playhead.getAlpha(), 0);
        }
    }
}

TEST_F (GraphEditorFixture, TheClockRepaintsItOnlyWhenSomethingItDrawsHasChanged)
{
    SignalWR_XY feed;
    formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 0.5, 0.0 }, { 1.0, 1.0, 0.0 } });
    auto editor = make();
    XYWaveformVisualizer display (feed, viewGlob, XYWaveformVisualizer::bothHalvesFilled);
    editor->addBackgroundComponent (&display);
    MouseSynth mouse (*editor);

    // Twenty paints over two seconds: a full glow falls to exp(-14) and the trail catches up with
    // the last phase, so nothing is left moving.
    const auto settle = [&]
    {
        for (int i = 0; i < 20; ++i)
        {
            now += 100.0;
            paintPanel (*editor);
            paintCurveLayer (*editor);
        }
    };
    // All 64 samples carry the same phase, so the playhead ends up there however many of them a
    // paint reads.
    const auto playTo = [&] (float phase)
    {
        const std::vector<float> phases (64, phase), samples (64, 0.25f);
        feed.write (phases.data(), samples.data(), 64);
    };

    EXPECT_TRUE (editor->needsRepaint()) << "never painted";
    settle();
    EXPECT_FALSE (editor->needsRepaint());

    // Only the playhead moves with playback; everything else is the user's doing and is drawn
    // at the clock's quick pace.
    struct Case { const char* change; std::function<void()> apply; bool followsPlayback; };
    // The rows build on each other. The handle at (0, 0.2) and the point dragged from (1, 0.9) are
    // there because the first row set them, so that row has to stay ahead of the two mouse rows.
    const Case cases[] = {
        { "the curve", [&] { formula.setPoints ({ { 0.0, 0.2, 0.0 }, { 1.0, 0.9, 0.0 } }); }, false },
        { "the highlighted handle", [&] { mouse.move (editor->graphToLocal (0.0, 0.2)); }, false },
        { "the grid", [&] { setGrid (32); }, false },
        { "the profile colour", [&] { viewGlob.setCurrentMode (CLEAN_WARP); }, false },
        { "the skew", [&] { parameters.timeWarpSkewBiNorm->setValueNotifyingHost (0.8f); }, false },
        { "the playhead", [&] { playTo (0.6f); }, true },
        { "a drag that lights the grid", [&] { mouse.down (editor->graphToLocal (1.0, 0.9)); mouse.drag (editor->graphToLocal (1.0, 0.4)); mouse.up (editor->graphToLocal (1.0, 0.4)); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.change);
        c.apply();
        // Asked before any paint, since painting the whole editor marks the change as drawn.
        EXPECT_TRUE (editor->needsRepaint());
        EXPECT_EQ (editor->changeFollowsPlayback(), c.followsPlayback);
        settle();
        EXPECT_FALSE (editor->needsRepaint());
    }
}

TEST_F (GraphEditorFixture, APaintOfPartOfTheGraphLeavesTheRestDueForRepaint)
{
    // A help box or a popup closing over the graph repaints only the area it covered; the
    // change it finds there is not yet drawn anywhere else.
    formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 0.5, 0.0 }, { 1.0, 1.0, 0.0 } });
    auto editor = make();
    const auto paintArea = [&] (juce::Rectangle<int> area)
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // The clip is how the editor can tell that only a part of it is being redrawn.
        g.reduceClipRegion (area);
        editor->paint (g);
        editor->paintOverChildren (g);
    };

    paintArea (editor->getLocalBounds());
    ASSERT_FALSE (editor->needsRepaint());

    setGrid (32);
    paintArea ({ 2800, 0, 900, 600 });
    EXPECT_TRUE (editor->needsRepaint());

    // The whole, at the window's scale as the clock's repaint draws it.
    PaintedImage whole (*editor, 652.0f / 3728.0f);
    // At 652 / 3728 the height of 1300 comes to about 227.4 pixels, which is no whole number, and
    // the paint must still count as covering everything.
    EXPECT_FALSE (editor->needsRepaint());

    // A part painted while nothing changed leaves it at rest.
    paintArea ({ 2800, 0, 900, 600 });
    EXPECT_FALSE (editor->needsRepaint());
}

TEST_F (GraphEditorFixture, TheTrailSpansTheSamePlaybackWhateverThePaceOfPaints)
{
    // Playback moving a hundredth of the pattern every sixtieth of a second, painted at 60, 30
    // and 20 paints a second: after the same second the trail reaches back as far.
    struct Case { const char* name; int paintsPerSecond; };
    for (const auto c : { Case { "60 Hz", 60 }, Case { "30 Hz", 30 }, Case { "20 Hz", 20 } })
    {
        SCOPED_TRACE (c.name);
        SignalWR_XY feed;
        auto editor = make();
        XYWaveformVisualizer display (feed, viewGlob, XYWaveformVisualizer::bothHalvesOutlined);
        editor->addBackgroundComponent (&display);

        for (int frame = 1; frame <= 60; ++frame)
        {
            now += 1000.0 / 60.0;
            const std::vector<float> phases (8, 0.01f * (float) frame), samples (8, 0.0f);
            feed.write (phases.data(), samples.data(), 8);
            // This is whole-number division, so the rates have to divide 60: at 20 Hz every third
            // frame is painted. Frame 60 is painted at each of the three rates, which is why the
            // front of the trail reads 0.60.
            if (frame % (60 / c.paintsPerSecond) == 0)
            {
                paintPanel (*editor);
                paintCurveLayer (*editor);
            }
        }

        EXPECT_FLOAT_EQ (editor->getPhaseTrail().front(), 0.60f);
        // Eleven frames of 0.01 back from 0.60 is 0.49. The tolerance is just over one frame,
        // because the slower paints do not see every frame.
        EXPECT_NEAR (editor->getPhaseTrail().back(), 0.49f, 0.011f) << "eleven sixtieths of a second back";
    }
}

TEST_F (GraphEditorFixture, DisplaysDrawnIntoTheEditorsPictureLookAsDrawnOverItOneByOne)
{
    // The editor draws its panel and the displays behind the curve as one picture; that picture
    // must be what painting the panel, then each display over it, gives.
    std::vector<float> phases (4800), samples (4800);
    for (size_t i = 0; i < phases.size(); ++i)
    {
        phases[i] = (float) i / (float) phases.size();
        samples[i] = 0.6f * (float) std::sin (0.3 * (double) i) * (float) (i % 1200) / 1200.0f;
    }

    for (const float scale : { 1.0f, 0.175f, 0.5f })
    {
        SCOPED_TRACE (scale);
        SignalWR_XY dryFeed, wetFeed, dryCopy, wetCopy;
        // Each display gets a signal of its own, all filled alike, so painting one pair cannot
        // affect what the other pair reads. Blocks are 256 long and the last one holds the
        // remaining 4800 - 18 * 256 = 192.
        for (auto* feed : { &dryFeed, &wetFeed, &dryCopy, &wetCopy })
            for (size_t i = 0; i < phases.size(); i += 256)
                feed->write (phases.data() + i, samples.data() + i, (int) juce::jmin ((size_t) 256, phases.size() - i));

        auto editor = make();
        XYWaveformVisualizer wetDisplay (wetFeed, viewGlob, XYWaveformVisualizer::bothHalvesFilled);
        XYWaveformVisualizer dryDisplay (dryFeed, viewGlob, XYWaveformVisualizer::bothHalvesOutlined);
        editor->addBackgroundComponent (&wetDisplay);
        editor->addBackgroundComponent (&dryDisplay);
        wetDisplay.useOverrideTheme = false;

        // The same panel without displays, and the same displays painting themselves.
        auto bare = make();
        XYWaveformVisualizer wetAlone (wetCopy, viewGlob, XYWaveformVisualizer::bothHalvesFilled);
        XYWaveformVisualizer dryAlone (dryCopy, viewGlob, XYWaveformVisualizer::bothHalvesOutlined);
        wetAlone.useOverrideTheme = false;
        // All four share the clock and the time of their last paint, so anything drawn by elapsed
        // time sees one sixtieth of a second on both sides of the comparison.
        for (auto* v : { &wetDisplay, &dryDisplay, &wetAlone, &dryAlone })
        {
            v->clock = [this] { return now; };
            v->setLastPaintTimeForTesting (now - 1000.0 / 60.0);
        }
        wetAlone.setBounds (wetDisplay.getBounds());
        dryAlone.setBounds (dryDisplay.getBounds());
        // Inside an editor readCount is set in the course of its painting; displays standing alone
        // need it set by hand.
        wetAlone.readCount = dryAlone.readCount = (int) phases.size();

        const auto w = juce::roundToInt (3728.0f * scale), h = juce::roundToInt (1300.0f * scale);
        juce::Image together (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        juce::Image oneByOne (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
        {
            juce::Graphics g (together);
            g.addTransform (juce::AffineTransform::scale (scale));
            editor->paint (g);
        }
        {
            juce::Graphics g (oneByOne);
            g.addTransform (juce::AffineTransform::scale (scale));
            bare->paint (g);
            // Dry goes down first and wet over it although wet was added first: a display added
            // later lies behind the earlier ones.
            for (auto* v : { &dryAlone, &wetAlone })
            {
                juce::Graphics::ScopedSaveState saved (g);
                g.setOrigin (v->getPosition());
                v->paint (g);
            }
        }

        int worst = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const auto a = together.getPixelAt (x, y), b = oneByOne.getPixelAt (x, y);
                // Alpha is compared apart from colour, and the largest difference over all pixels
                // is kept. The limit of 2 below allows for rounding when the layers are blended.
                worst = juce::jmax (worst, channelDistance (a, b), std::abs ((int) a.getAlpha() - (int) b.getAlpha()));
            }
        EXPECT_LE (worst, 2);
    }
}

TEST_F (GraphEditorFixture, APressInTheMarginReachesTheCurveUnclamped)
{
    // Graph area 1000 x 500 inside a 50 margin. A press 40 units above the top point is 0.08
    // above it in curve units, beyond the pick radius; clamped to 1 it would pick the point.
    struct Case { float pressY; bool picks; };
    const Case cases[] = { { 10.0f, false }, { 45.0f, true }, { 50.0f, true } };

    for (const auto& c : cases)
    {
        // Quantisation 0 lets the point land on 0.4; held to sixteenths it would stop at 6 / 16 =
        // 0.375 and miss the tolerance of 0.01.
        setGrid (0);
        formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 1.0, 0.0 }, { 1.0, 0.0, 0.0 } });
        auto editor = make (1100, 600);
        MouseSynth mouse (*editor);

        // An x of 550 is 50 + 0.5 * 1000, right over the middle point. A y of 45 is 5 units above
        // the graph, 5 / 500 = 0.01 in curve units, and still close enough to pick.
        mouse.down ({ 550.0f, c.pressY });
        mouse.drag (editor->graphToLocal (0.5, 0.4));
        mouse.up (editor->graphToLocal (0.5, 0.4));

        const auto middle = formula.getPrimaryPoints()[1];
        EXPECT_EQ (std::abs (middle.y - 0.4) < 0.01, c.picks) << "press at y " << c.pressY << " left the point at " << middle.y;
    }
}

TEST_F (GraphEditorFixture, StepDrawingFromShiftOrTheSwitchTurnsDoubleClicksAway)
{
    auto& stepSwitch = *parameters.stepEditorToggle;
    struct Case { juce::ModifierKeys mods; float switchValue; size_t added; };
    // Either cause has to be enough by itself: shift with the switch off, or the switch without
    // shift.
    const Case cases[] = {
        { {}, 0.0f, 1 },
        { juce::ModifierKeys::shiftModifier, 0.0f, 0 },
        { {}, 1.0f, 0 },
    };

    for (const auto& c : cases)
    {
        setGrid (0);
        formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 1.0, 0.0 }, { 1.0, 0.0, 0.0 } });
        stepSwitch.setValueNotifyingHost (c.switchValue);
        auto editor = make();
        editor->stepEditorParameter = &stepSwitch;
        MouseSynth mouse (*editor);

        // Clear of all three points, so an accepted double click has none under it and adds one.
        const auto at = editor->graphToLocal (0.25, 0.2);
        // The first click of a double click may already draw a step; the second is the double.
        mouse.click (at, c.mods);
        const auto before = formula.getPrimaryPoints().size();
        mouse.click (at, c.mods);
        EXPECT_EQ (formula.getPrimaryPoints().size(), before + c.added) << "switch " << c.switchValue;
    }
    stepSwitch.setValueNotifyingHost (0.0f);
}

TEST_F (GraphEditorFixture, AShiftDragDrawsAFlatStepOnTheGrid)
{
    setGrid (16);
    formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } });
    auto editor = make();
    MouseSynth mouse (*editor);

    // 0.27 * 16 = 4.32 and 0.45 * 16 = 7.2, so the drag runs from cell 4 into cell 7 and the step
    // fills those cells whole, from 4 / 16 = 0.25 to 8 / 16 = 0.5. The height goes to the nearest
    // line: 0.8 * 16 = 12.8 becomes 13.
    mouse.dragAlong (editor->graphToLocal (0.27, 0.8), editor->graphToLocal (0.45, 0.8), 6, juce::ModifierKeys::shiftModifier);

    // Cells 4..8 of 16 now sit flat at 0.8125 (13 / 16).
    for (const double x : { 0.26, 0.3, 0.4, 0.49 })
        EXPECT_NEAR (formula.calculatePoint ((float) x, nullptr), 13.0 / 16.0, 1e-6) << "at " << x;
}

TEST (GraphEditorTrail, TheTrailGradientStaysWithinItsSpanAndRunsOnAcrossTheWrap)
{
    const auto colour = juce::Colour (200, 100, 150);
    // edgeAlpha: the trail's alpha at the right edge, the share of it that lies past the edge;
    // edgesMeet: the left edge continues it (false when the playhead itself sits at the left
    // edge, where the trail ends sharply).
    struct Case { float oldest, newest, edgeAlpha; bool edgesMeet; };
    // An oldest phase above the newest means the pattern wrapped. From 0.9 to 0.1 the span is 0.2
    // and half of it is done at the right edge, so the alpha there is 0.5; from 0.95 to 0 all of
    // it is done, giving 1; from 1.0 to 0.05 none is, giving 0. Phases that are not finite must
    // still yield a usable gradient.
    const Case cases[] = {
        { 0.2f, 0.4f, 0.0f, true },  { 0.9f, 0.1f, 0.5f, true },    { 0.8f, 0.2f, 0.5f, true },
        { 0.95f, 0.0f, 1.0f, false }, { 1.0f, 0.05f, 0.0f, true },  { 1.0f, 0.0f, 0.0f, true },
        { 0.5f, 0.5f, 0.0f, true },  { std::nanf (""), 0.3f, 0.0f, true }, { 0.3f, INFINITY, 1.0f, false },
    };

    for (const auto& c : cases)
    {
        const auto gradient = FormulaEditor::makeTrailGradient (colour, c.oldest, c.newest, 1000.0f);
        ASSERT_TRUE (gradient.has_value());

        for (int i = 0; i < gradient->getNumColours(); ++i)
        {
            const auto position = gradient->getColourPosition (i);
            EXPECT_TRUE (position >= 0.0 && position <= 1.0) << c.oldest << " -> " << c.newest;
            EXPECT_TRUE (std::isfinite (gradient->getColour (i).getFloatAlpha()));
        }

        const auto left = gradient->getColourAtPosition (0.0), right = gradient->getColourAtPosition (1.0);
        EXPECT_NEAR (right.getFloatAlpha(), c.edgeAlpha, 0.01f) << c.oldest << " -> " << c.newest;
        if (c.edgesMeet)
        {
            EXPECT_EQ (left, right) << "the two edges meet without a seam: " << c.oldest << " -> " << c.newest;
        }
    }

    // Brightening towards the playhead.
    const auto plain = FormulaEditor::makeTrailGradient (colour, 0.2f, 0.4f, 10.0f);
    EXPECT_LT (plain->getColourAtPosition (0.25).getAlpha(), plain->getColourAtPosition (0.39).getAlpha());

    // A width that is zero, negative or not a number leaves nothing to spread the colours over, so
    // no gradient comes back and callers have to test for that.
    for (const float width : { 0.0f, -5.0f, std::nanf ("") })
        EXPECT_FALSE (FormulaEditor::makeTrailGradient (colour, 0.2f, 0.4f, width).has_value()) << width;
}

TEST_F (GraphEditorFixture, AnEditorNoLargerThanItsMarginsTakesNoEditsAndDrawsNothingOfTheGraph)
{
    // With a margin of 50 on each side, 100 by 100 leaves a graph of exactly zero; the others are
    // too small in width, in height or in both.
    const juce::Rectangle<int> sizes[] = { { 0, 0, 100, 100 }, { 0, 0, 80, 400 }, { 0, 0, 400, 90 }, { 0, 0, 0, 0 } };
    for (const auto& size : sizes)
    {
        formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 1.0, 0.0 }, { 1.0, 0.0, 0.0 } });
        const auto before = formula.getState();
        GestureCounter gestures;
        formula.addListener (&gestures);
        {
            auto editor = make (size.getWidth(), size.getHeight());
            for (const juce::Point<float> p : { juce::Point<float> (10, 10), juce::Point<float> (40, 45) })
            {
                // Events are built by hand with a click count of 2 and passed straight to the
                // handlers, so every handler runs even for an editor of no size.
                const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0,
                                                     editor.get(), editor.get(), juce::Time::getCurrentTime(), p,
                                                     juce::Time::getCurrentTime(), 2, false);
                editor->mouseDown (event);
                editor->mouseDrag (event);
                editor->mouseUp (event);
                editor->mouseDoubleClick (event);
                editor->mouseMove (event);
            }
            const auto layer = paintCurveLayer (*editor);
            for (int y = 0; y < layer.getHeight(); y += 3)
                for (int x = 0; x < layer.getWidth(); x += 3)
                    ASSERT_EQ (layer.getPixelAt (x, y).getAlpha(), 0) << size.toString();
            paintPanel (*editor);
        }
        formula.removeListener (&gestures);
        EXPECT_EQ (gestures.starts, 0) << size.toString();
        // The states are compared as text because two juce::var objects count as equal only when
        // they hold the very same object.
        EXPECT_EQ (juce::JSON::toString (formula.getState()), juce::JSON::toString (before)) << size.toString();
    }
}

TEST_F (GraphEditorFixture, ClosingTheEditorMidDragEndsTheGesture)
{
    GestureCounter gestures;
    formula.addListener (&gestures);
    {
        // The scope closes with the button still down. No release is sent, so destroying the
        // editor is what has to end the gesture; otherwise the listener would be left with a start
        // and no end.
        auto editor = make();
        MouseSynth mouse (*editor);
        const auto middle = formula.getPrimaryPoints()[1];
        mouse.down (editor->graphToLocal (middle.x, middle.y));
        mouse.drag (editor->graphToLocal (middle.x, 0.3));
        EXPECT_EQ (gestures.starts, 1);
        EXPECT_EQ (gestures.ends, 0);
    }
    EXPECT_EQ (gestures.ends, 1);
    formula.removeListener (&gestures);
}

TEST_F (GraphEditorFixture, AQuantisationBeyondTheGlowLevelsStillPaints)
{
    // A curve bound to a parameter that reads far above any grid the interface offers.
    Formula wide;
    MPF* large = nullptr;
    // Finds a parameter by its range instead of by name. Those tried before it stay at their
    // maximum for the rest of the test.
    for (auto* mpf : parameters.getAllMPFs())
    {
        mpf->setValueNotifyingHost (1.0f);
        if (mpf->getStaticValueScaled() > 300.0f && mpf->getStaticValueScaled() < 2000.0f)
        {
            large = mpf;
            break;
        }
    }
    ASSERT_NE (large, nullptr);
    wide.gridMPF = large;
    std::fill (wide.columnGlow.begin(), wide.columnGlow.end(), 1.0f);
    std::fill (wide.rowGlow.begin(), wide.rowGlow.end(), 1.0f);

    FormulaEditor editor (viewGlob, wide);
    editor.clock = [this] { return now; };
    editor.setBounds (0, 0, 3728, 1300);
    ASSERT_GT (FormulaEditor::gridCellCount (large), 128);
    const auto image = paintPanel (editor);
    // Lines near the right edge take the last glow level there is.
    const int row = (int) editor.graphToLocal (0.0, 0.5).y + 3;
    // With 300 cells the line at 0.99 would be number 297, far past 128. Painting it at all is the
    // point here, so any light is enough.
    EXPECT_GT (image.getPixelAt ((int) editor.graphToLocal (0.99, 0.0).x, row).getRed(), 0);
}

TEST_F (GraphEditorFixture, PaintingWhileAHostRestoresCurvesOnItsOwnThreadDrawsWholeCurves)
{
    auto editor = make (1200, 600);
    SignalWR_XY signal;
    XYWaveformVisualizer display (signal, viewGlob, XYWaveformVisualizer::bothHalvesFilled);
    editor->addBackgroundComponent (&display);

    juce::Array<juce::var> many;
    // 201 points jumping between 0 and 1, so the large state differs from the small one in length
    // as well as in shape. Each juce::var shares ownership of the object made for it, so nothing
    // is deleted by hand.
    for (int i = 0; i <= 200; ++i)
    {
        auto* p = new juce::DynamicObject();
        p->setProperty ("x", i / 200.0);
        p->setProperty ("y", (i % 2) * 1.0);
        p->setProperty ("t", 0.3);
        many.add (juce::var (p));
    }
    auto* manyState = new juce::DynamicObject();
    manyState->setProperty ("points", many);
    const juce::var large (manyState);
    const auto small = formula.getState();

    std::atomic<bool> stop { false };
    // Swaps the two states for as long as painting goes on. Both are finished before the thread
    // starts and are only read after that.
    std::thread host ([&]
    {
        for (int i = 0; ! stop; ++i)
            formula.setState (i % 2 == 0 ? large : small);
    });

    // Nothing that returns early, such as an ASSERT, may stand between the start of the thread and
    // its join: destroying a std::thread that is still joinable ends the program.
    for (int i = 0; i < 20; ++i)
    {
        paintPanel (*editor);
        paintCurveLayer (*editor);
    }
    // The host loop ends on this flag alone, so it has to be set before the join.
    stop = true;
    host.join();
    // The picture itself is not compared; getting here without a crash or a hang is what passes.
    SUCCEED();
}

namespace
{
struct GraphWithFields : WidgetFixture
{
    juce::Component graph, payload;
    // Paired with names by position, so the quantisation is index 2 in both lists.
    std::vector<MPF*> four { parameters.positionDelayBeatsAmount, parameters.positionDelayBeatsRange,
                             parameters.timeWarpQuantization, parameters.timeWarpSkewBiNorm };
    std::vector<juce::String> names { "amount", "length", "quantize", "skew" };
};
} // namespace

TEST_F (GraphWithFields, TheRowsShareTheHeightAsLaidOut)
{
    struct Case
    {
        int width, height, payloadHeight;
        bool withParameters;
        juce::Rectangle<int> graphBounds, payloadBounds, firstField, lastField;
    };
    // The fields take 210 of the height. In the first row 2404 - 210 = 2194 is left; the payload's
    // 160 comes off that, which gives the graph 2034. The payload is made 36 taller, 196, and
    // starts at 1998, so it overlaps the foot of the graph. Each field is a quarter of the width
    // rounded down: 1003 gives 250, with the last one at 750.
    const Case cases[] = {
        // The basic view's graph band with its toolbar.
        { 3728, 2404, 160, true, { 0, 0, 3728, 2034 }, { 0, 1998, 3728, 196 }, { 0, 2194, 932, 210 }, { 2796, 2194, 932, 210 } },
        // Lower than the row: all of it goes to the fields.
        { 1000, 150, 160, true, { 0, 0, 1000, 0 }, { 0, -36, 1000, 36 }, { 0, 0, 250, 150 }, { 750, 0, 250, 150 } },
        // A payload taller than the room above the row takes all of it.
        { 1000, 300, 160, true, { 0, 0, 1000, 0 }, { 0, -36, 1000, 126 }, { 0, 90, 250, 210 }, { 750, 90, 250, 210 } },
        // Without fields the row stays reserved.
        { 1000, 1000, 0, false, { 0, 0, 1000, 790 }, {}, {}, {} },
        // Widths that do not divide evenly.
        { 1003, 1000, 0, true, { 0, 0, 1003, 790 }, {}, { 0, 790, 250, 210 }, { 750, 790, 250, 210 } },
    };

    for (const auto& c : cases)
    {
        FormulaEditorWKnobs panel (0, "time warp", viewGlob, graph, c.withParameters ? four : std::vector<MPF*> {}, names);
        // The payload serves every row, so bounds from the row before must not remain when none is
        // added.
        payload.setBounds ({});
        if (c.payloadHeight > 0)
            panel.addExtraPayload (&payload, c.payloadHeight);
        panel.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (graph.getBounds(), c.graphBounds) << c.width << " x " << c.height;
        EXPECT_EQ (payload.getBounds(), c.payloadBounds) << c.width << " x " << c.height;
        ASSERT_EQ (panel.getSliders().size(), c.withParameters ? 4u : 0u);
        if (c.withParameters)
        {
            EXPECT_EQ (panel.getSliders().front()->getBounds(), c.firstField) << c.width << " x " << c.height;
            EXPECT_EQ (panel.getSliders().back()->getBounds(), c.lastField) << c.width << " x " << c.height;
        }
        EXPECT_EQ (graph.getParentComponent(), &panel);
        // Graph and payload belong to the fixture and outlive the panel. They are taken out before
        // it goes, so the next row's panel gets them without a parent.
        graph.getParentComponent()->removeChildComponent (&graph);
        if (payload.getParentComponent() != nullptr)
            payload.getParentComponent()->removeChildComponent (&payload);
    }
}

TEST_F (GraphWithFields, FancyModeReachesEveryField)
{
    FormulaEditorWKnobs panel (0, "time warp", viewGlob, graph, four, names);
    panel.setSlidersToFancyMode();
    for (const auto& field : panel.getSliders())
        EXPECT_TRUE (field->isFancyMode());
    // Index 2 is the quantisation, whose field has to show the parameter's own text.
    EXPECT_EQ (panel.getSliders()[2]->getValueText(), parameters.timeWarpQuantization->getCurrentText());
}
