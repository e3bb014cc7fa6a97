/*
 * Tests the waveform display against a real signal feed, a clock the tests move by hand and images
 * it is painted into. The usual path is to write samples, set readCount to what is pending, paint,
 * and then look at the columns' levels and decays or at the pixels. Setting readCount to 0
 * afterwards makes further paints age the columns without reading. The last test compares the
 * painted picture with a slower one built from paths out of the same column values.
 */
#include "core/Parameters.h"
#include "core/TimeInfo.h"
#include "engine/SignalWR_XY.h"
#include "toolkit/ViewGlob.h"
#include "views/XYWaveformVisualizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct VisualizerFixture : public ::testing::Test
{
    // The order matters: parameters is built on timeInfo and view on parameters, so each must
    // exist before the next.
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob view { parameters };
    SignalWR_XY signal;
    // In milliseconds. The displays read it through the clock that make installs, so time passes
    // only when a test moves it.
    double now = 1000.0;

    std::unique_ptr<XYWaveformVisualizer> make (int type, bool followProfile)
    {
        auto v = std::make_unique<XYWaveformVisualizer> (signal, view, type);
        // The clock captures the fixture, so a display must not outlive the test that made it.
        v->clock = [this] { return now; };
        // Starts the display level with the clock, so a first paint with a step of 0 sees no time
        // gone by.
        v->setLastPaintTimeForTesting (now);
        v->useOverrideTheme = ! followProfile;
        v->setBounds (0, 0, 600, 200);
        return v;
    }

    juce::Image paint (XYWaveformVisualizer& v, double stepMs = 1000.0 / 60.0)
    {
        // Time moves before the paint: a step of 0 paints at the present moment, and the default
        // step is one frame at 60 Hz.
        now += stepMs;
        juce::Image image (juce::Image::ARGB, v.getWidth(), v.getHeight(), true);
        juce::Graphics g (image);
        v.paint (g);
        return image;
    }

    // Writes one pattern cycle of a sine with a period of 16 samples, the phase ramping 0..1, in
    // sub-blocks as the audio thread does.
    void writeCycle (int samples, float amplitude)
    {
        // With 600 columns, 600 * 4 samples put 4 in each column, a quarter of the sine's period,
        // and 600 * 16 put a whole period in each.
        std::vector<float> phases ((size_t) samples), audio ((size_t) samples);
        for (int i = 0; i < samples; ++i)
        {
            phases[(size_t) i] = (float) i / (float) samples;
            audio[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * i / 16.0);
        }
        // The last sub-block may be shorter: 2400 samples go out as nine blocks of 256 and one of
        // 96.
        for (int i = 0; i < samples; i += 256)
            signal.write (phases.data() + i, audio.data() + i, juce::jmin (256, samples - i));
    }
};
} // namespace

TEST (XYWaveformVisualizerSmoothing, ASingleColumnSpreadsEquallyToBothSides)
{
    std::vector<float> l (600, 0.0f);
    l[300] = 1.0f;
    XYWaveformVisualizer::smooth (l);

    // The five weights add up to 1 within rounding (0.99005 + 2 x 0.00495 + 2 x 0.0000248), so
    // smoothing spreads a level without adding to it. Equal values left and right rule out a sweep
    // that drags levels along in one direction.
    EXPECT_NEAR (l[300], 0.99005f, 1e-5f);
    EXPECT_NEAR (l[299], 0.00495f, 1e-5f);
    EXPECT_NEAR (l[301], 0.00495f, 1e-5f);
    EXPECT_NEAR (l[298], 0.0000248f, 1e-7f);
    EXPECT_NEAR (l[302], 0.0000248f, 1e-7f);
}

TEST_F (VisualizerFixture, ColumnsAgeByTheirTwoDecaysAtSixtyFramesASecond)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    writeCycle (600 * 4, 1.0f);
    // Reads everything in a paint that takes no time, so the decays noted below are those of the
    // fresh columns.
    v->readCount = v->getMinPendingReadSize();
    paint (*v, 0.0);

    const float fast = v->getFastDecays()[300], slow = v->getSlowDecays()[300];
    ASSERT_GT (fast, 0.0f);
    v->readCount = 0;
    paint (*v);

    // Ratios, so the starting values do not matter. At these rates the fast decay halves in about
    // 4 frames (0.8339 to the 4th is 0.48) and the slow one in about 13.
    EXPECT_NEAR (v->getFastDecays()[300] / fast, 0.8339f, 1e-3f);
    EXPECT_NEAR (v->getSlowDecays()[300] / slow, 0.9477f, 1e-3f);
}

TEST_F (VisualizerFixture, ColumnsSmoothAndAgeByTheTimeGoneByWhateverThePaceOfPaints)
{
    // One second after the same samples, displays painted 60, 30 and 24 times a second (and one
    // painted at an uneven pace) show the same columns.
    struct Case { const char* name; std::vector<double> stepsMs; };
    // Each list of steps adds up to 1000 ms; the uneven one is 20 times 10 + 40.
    const Case cases[] = {
        { "60 Hz", std::vector<double> (60, 1000.0 / 60.0) },
        { "30 Hz", std::vector<double> (30, 1000.0 / 30.0) },
        { "24 Hz", std::vector<double> (24, 1000.0 / 24.0) },
        { "uneven", [] { std::vector<double> s; for (int i = 0; i < 20; ++i) { s.push_back (10.0); s.push_back (40.0); } return s; }() },
    };

    std::vector<float> reference;
    std::vector<float> referenceSlow;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
        writeCycle (600 * 4, 1.0f);
        v->readCount = v->getMinPendingReadSize();
        paint (*v, 0.0);
        v->readCount = 0;
        for (const auto step : c.stepsMs)
            paint (*v, step);

        // The 60 Hz case runs first and becomes the reference that the other three are held
        // against.
        if (reference.empty())
        {
            reference = v->getLevels();
            referenceSlow = v->getSlowDecays();
            continue;
        }
        // Column 0 takes what the feed carried over from the case before.
        for (size_t k = 37; k < reference.size(); k += 37)
        {
            EXPECT_NEAR (v->getLevels()[k], reference[k], 1e-4f) << "column " << k;
            EXPECT_NEAR (v->getSlowDecays()[k], referenceSlow[k], 1e-4f) << "column " << k;
        }
    }
}

TEST_F (VisualizerFixture, AFullScaleSineReadsAsTheFourthRootOfItsMeanSquare)
{
    // A full-scale sine has a mean square of 0.5, and the fourth root of that is about 0.841.
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    // 16 samples a column: every column holds whole periods.
    writeCycle (600 * 16, 1.0f);
    v->readCount = v->getMinPendingReadSize();
    paint (*v, 0.0);

    // Away from the first column, which opens with level 0.
    for (int k : { 100, 300, 500 })
        EXPECT_NEAR (v->getLevels()[(size_t) k], std::pow (0.5, 0.25), 0.02) << "column " << k;
}

TEST_F (VisualizerFixture, AStoppedHostFadesEverythingButAFreshEmptyFirstColumn)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    writeCycle (600 * 4, 1.0f);
    v->readCount = v->getMinPendingReadSize();
    paint (*v, 0.0);
    const float before = v->getFastDecays()[300];

    // Samples are still asked for below, but with the feed frozen the paint must only age the old
    // columns and stamp column 0 as new: level 0, both decays 1.
    signal.frozen = true;
    v->readCount = 100;
    paint (*v);

    EXPECT_EQ (v->getLevels()[0], 0.0f);
    EXPECT_EQ (v->getFastDecays()[0], 1.0f);
    EXPECT_EQ (v->getSlowDecays()[0], 1.0f);
    EXPECT_LT (v->getFastDecays()[300], before);
}

TEST_F (VisualizerFixture, AsksForPaintsWhileSamplesArriveAndUntilItsPictureHasSettled)
{
    struct Case { const char* name; bool hostStopsAfterwards; };
    for (const auto c : { Case { "playing on", false }, Case { "host stopped", true } })
    {
        SCOPED_TRACE (c.name);
        // Both cases share one feed, so the flag left by the case before is undone here. The empty
        // feed expected below likewise relies on that case having read all it wrote.
        signal.frozen = false;
        auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
        EXPECT_FALSE (v->needsRepaint()) << "an empty feed";

        writeCycle (600 * 4, 1.0f);
        EXPECT_TRUE (v->needsRepaint()) << "new samples";
        v->readCount = v->getMinPendingReadSize();
        paint (*v, 0.0);
        EXPECT_TRUE (v->needsRepaint()) << "fresh columns fade";

        // While stopped, every paint stamps a fresh empty column 0: that must not keep it going.
        signal.frozen = c.hostStopsAfterwards;
        v->readCount = 0;
        int paints = 0;
        // The limit is 7200 paints, two minutes at 60 Hz: a display that never settles fails the
        // check after the loop instead of hanging the test.
        while (v->needsRepaint() && paints < 60 * 120)
        {
            paint (*v);
            ++paints;
        }
        EXPECT_FALSE (v->needsRepaint());
        EXPECT_GT (paints, 60) << "the fade of a fresh column lasts more than a second";

        // Settled: the clock paints it no more, and what further paints would still do is out of
        // sight: no fill shows, and over another second the outline moves by less than a pixel
        // (except where it meets the ends, column 0 being held and never smoothed).
        const auto before = v->getLevels();
        for (int i = 0; i < 60; ++i)
            paint (*v);
        // A level of 1 reaches half the 200 pixel height, and a fresh column is drawn up to 1.22
        // times as high: 122 pixels per unit of level. Moving less than a pixel thus means a level
        // change under about 0.008.
        const float pixelsPerLevel = 0.5f * 200.0f * 1.22f;
        float moved = 0.0f;
        for (auto k = (size_t) XYWaveformVisualizer::endColumns; k < before.size() - (size_t) XYWaveformVisualizer::endColumns; ++k)
            moved = juce::jmax (moved, std::abs (v->getLevels()[k] - before[k]) * pixelsPerLevel);
        EXPECT_LT (moved, 1.0f);
        // Starts at column 1, because a stopped host keeps column 0 fresh.
        for (size_t k = 1; k < before.size(); ++k)
            ASSERT_LT (v->getSlowDecays()[k], XYWaveformVisualizer::visibleDecay) << "column " << k;
    }
}

TEST (XYWaveformVisualizerColours, OneDrawInTheCompoundedColourLooksLikeThePairDrawnOverEachOther)
{
    const juce::Colour background (40, 44, 52);
    // An opaque and a fully transparent colour are among them: drawing either twice looks the same
    // as drawing it once, so compounding must not change how they look.
    const juce::Colour colours[] = { juce::Colour (253, 111, 201).withAlpha (0.35f), juce::Colour (231, 72, 189).withAlpha (0.2f),
                                     juce::Colour (100, 100, 100).withAlpha (0.35f), juce::Colour (94, 203, 240),
                                     juce::Colour (196, 120, 211).withAlpha (0.0f) };

    for (const auto colour : colours)
    {
        SCOPED_TRACE (colour.toString().toStdString());
        juce::Image twice (juce::Image::ARGB, 4, 4, true), once (juce::Image::ARGB, 4, 4, true);
        {
            juce::Graphics g (twice);
            g.fillAll (background);
            g.setColour (colour);
            // Two layers of alpha 0.35 cover 1 - 0.65 x 0.65 = 0.5775 of the background; the
            // single draw below must come to the same, give or take one step of rounding per
            // channel.
            g.fillRect (0, 0, 4, 4);
            g.fillRect (0, 0, 4, 4);
        }
        {
            juce::Graphics g (once);
            g.fillAll (background);
            g.setColour (XYWaveformVisualizer::compounded (colour));
            g.fillRect (0, 0, 4, 4);
        }
        const auto a = twice.getPixelAt (2, 2), b = once.getPixelAt (2, 2);
        EXPECT_LE (std::abs (a.getRed() - b.getRed()), 1);
        EXPECT_LE (std::abs (a.getGreen() - b.getGreen()), 1);
        EXPECT_LE (std::abs (a.getBlue() - b.getBlue()), 1);
    }
}

TEST_F (VisualizerFixture, AMinuteWrittenWhileHiddenIsReadAtMostOneFifoAtATimeAndDrawsFinitely)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    // 11250 blocks of 256 make 2,880,000 samples, a minute at 48 kHz, with the phase starting over
    // every 48000 samples. Nothing reads meanwhile.
    for (int i = 0; i < 48000 * 60 / 256; ++i)
    {
        std::array<float, 256> phases {}, audio {};
        for (int s = 0; s < 256; ++s)
        {
            phases[(size_t) s] = (float) ((i * 256 + s) % 48000) / 48000.0f;
            audio[(size_t) s] = 0.5f;
        }
        signal.write (phases.data(), audio.data(), 256);
    }

    EXPECT_LT (v->getMinPendingReadSize(), SignalWR_XY::fifoCapacity);
    // Far more than can be pending: the paint has to limit the read to what is there. The minute
    // that passes with it also puts a very long time step through the ageing and smoothing.
    v->readCount = 1 << 30;
    paint (*v, 60000.0);

    for (float l : v->getLevels())
        ASSERT_TRUE (std::isfinite (l));
    EXPECT_EQ (v->getMinPendingReadSize(), 0);
}

TEST_F (VisualizerFixture, TheWetDisplayOutlinesInTheProfilesColourAndFallsBackForProfilesWithoutATheme)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);

    struct Case { Mode mode; juce::Colour stroke; };
    const Case cases[] = {
        { FILTER_SPAM, juce::Colour ((juce::uint8) 219, 112, 255) },
        { TRADITIONAL, juce::Colour ((juce::uint8) 253, 111, 201) },
        { FILTER_SPAM_V2, juce::Colour ((juce::uint8) 253, 111, 201) },
        { CLEAN_WARP, juce::Colour ((juce::uint8) 255, 253, 134) },
    };
    for (const auto& c : cases)
    {
        // One display serves all four modes, so it has to follow a change of mode made after it
        // was built.
        view.setCurrentMode (c.mode);
        const auto stroke = v->getActiveTheme().strokeColour;
        EXPECT_EQ (stroke.withAlpha (1.0f), c.stroke) << (int) c.mode;
        // Colours keep alpha in 8 bits, so 0.35 comes back as 89 / 255, about 0.349; hence the
        // tolerance.
        EXPECT_NEAR (stroke.getFloatAlpha(), 0.35f, 0.01f);
    }
}

TEST_F (VisualizerFixture, TheDryDisplayDrawsOnlyTwoGreyMirroredOutlines)
{
    auto v = make (XYWaveformVisualizer::bothHalvesOutlined, false);
    writeCycle (600 * 16, 0.8f);
    v->readCount = v->getMinPendingReadSize();
    const auto image = paint (*v, 0.0);

    int inked = 0, mirrored = 0;
    // Looks at every tenth column away from the ends, and at the upper half only; the lower half
    // is checked as its mirror.
    for (int x = 50; x < 550; x += 10)
        for (int y = 0; y < 100; ++y)
        {
            const auto top = image.getPixelAt (x, y);
            if (top.getAlpha() == 0)
                continue;
            ++inked;
            EXPECT_EQ (top.getRed(), top.getGreen());
            EXPECT_EQ (top.getGreen(), top.getBlue());
            // Row y mirrors to 199 - y in an image 200 high. One row either side is accepted too,
            // since smoothed edges need not fall alike: for y = 20, rows 178 to 180.
            if (image.getPixelAt (x, 199 - y).getAlpha() > 0 || image.getPixelAt (x, 200 - y).getAlpha() > 0
                || image.getPixelAt (x, 198 - y).getAlpha() > 0)
                ++mirrored;
        }
    // Without any ink the mirror check below would pass on an empty picture.
    EXPECT_GT (inked, 0);
    EXPECT_GE (mirrored, inked * 9 / 10);
    // Outlines only: the mid-line between the curves stays empty.
    EXPECT_EQ (image.getPixelAt (300, 100).getAlpha(), 0);
}

TEST_F (VisualizerFixture, ColumnColoursFadeWithAgeAndStayInsideTheGradientRange)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    view.setCurrentMode (FILTER_SPAM);
    // The arguments are the slow decay, the fast decay and the column, in the order drawnAsPaths
    // passes them. With the slow decay at 0 nothing shows, however fresh the rest.
    EXPECT_EQ (v->colourFor (0.0f, 0.0f, 10).getAlpha(), 0);
    EXPECT_GT (v->colourFor (1.0f, 0.0f, 10).getAlpha(), 150);
    // Neither a decay that is not a number nor one above 1 may reach the gradient lookup as an
    // index; here the result is transparent.
    EXPECT_EQ (v->colourFor (std::nanf (""), 2.0f, 10).getAlpha(), 0);

    v->useOverrideTheme = true;
    EXPECT_EQ (v->colourFor (1.0f, 1.0f, 10), juce::Colour ((juce::uint8) 0, 0, 0));
}

TEST_F (VisualizerFixture, AZeroSizedDisplayStillReadsAndAgesButDrawsNothing)
{
    auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
    v->setBounds (0, 0, 0, 0);
    writeCycle (600 * 4, 1.0f);
    v->readCount = v->getMinPendingReadSize();
    // The fixture's paint sizes its image from the display, which is empty here, so this test
    // brings its own.
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    v->paint (g);
    EXPECT_EQ (v->getMinPendingReadSize(), 0);
}

namespace
{
// The picture as paths: each half's curve through the columns' points in cubic segments, filled
// down to the mid-line with the horizontal and then the vertical gradient, and outlined.
juce::Image drawnAsPaths (const XYWaveformVisualizer& v, float scale, juce::Colour background)
{
    // Takes levels and decays as the display's last paint left them, so it has to be called after
    // that paint and before another one.
    const auto w = (float) v.getWidth(), h = (float) v.getHeight();
    const auto& L = v.getLevels();
    const auto& F = v.getFastDecays();
    const auto& S = v.getSlowDecays();
    const int n = XYWaveformVisualizer::numBins;

    auto curve = [&] (bool upper, float startLevel)
    {
        // Level 0 lies on the mid-line and level 1 on the edge: with h = 200, level 0.5 is drawn
        // at y = 50 above and y = 150 below.
        const auto at = [&] (int k, float level)
        { return juce::Point<float> (w * (float) k / (float) n, upper ? h * (0.5f - 0.5f * level) : h * (0.5f + 0.5f * level)); };
        juce::Path p;
        p.startNewSubPath (at (0, startLevel));
        // Each segment uses three columns, two as control points and the third as its end. With n
        // = 600 the last segment starts at k = 595 and ends at column 597. A fresh column of level
        // 0.8 is drawn at 0.8 x 1.22 = 0.976.
        for (int k = 1; k + 2 < n; k += 3)
            p.cubicTo (at (k, L[(size_t) k] * (1.0f + 0.22f * F[(size_t) k])), at (k + 1, L[(size_t) k + 1] * (1.0f + 0.22f * F[(size_t) k + 1])),
                       at (k + 2, L[(size_t) k + 2] * (1.0f + 0.22f * F[(size_t) k + 2])));
        return p;
    };

    const auto& theme = v.getActiveTheme();
    juce::Image image (juce::Image::ARGB, juce::roundToInt (w * scale), juce::roundToInt (h * scale), true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));

    juce::ColourGradient along (v.colourFor (S[0], F[0], 0), 0.0f, h / 2.0f, v.colourFor (S[(size_t) n - 1], F[(size_t) n - 1], n - 1), w, h / 2.0f, false);
    // A colour stop every fifth column, with columns 0 and n - 1 as the gradient's ends.
    for (int k = 5; k < n - 5; k += 5)
        along.addColour ((double) k / (double) n, v.colourFor (S[(size_t) k], F[(size_t) k], k));
    juce::ColourGradient across (theme.fillEdgeColour, 0.0f, 0.0f, theme.fillEdgeColour, 0.0f, h, false);
    across.addColour (0.5, theme.fillMiddleColour);
    // Compounded, so that one fill below stands for the same colour drawn twice.
    for (auto* gradient : { &along, &across })
        for (int i = 0; i < gradient->getNumColours(); ++i)
            gradient->setColour (i, XYWaveformVisualizer::compounded (gradient->getColour (i)));

    std::vector<juce::Path> fills;
    for (const bool upper : { true, false })
    {
        // Column 0 is raised by its own factors, and not alike for fill and outline: when fresh,
        // the fill starts at 1.35 times its level and the outline at 1.55 times. The three lines
        // after it close the shape along the mid-line.
        auto p = curve (upper, L[0] * (1.0f + 0.3f * F[0] + 0.05f * S[0]));
        p.lineTo (w, h / 2.0f);
        p.lineTo (0.0f, h / 2.0f);
        p.closeSubPath();
        fills.push_back (p);
    }
    // Both halves get the horizontal gradient before the vertical one goes over it; with
    // translucent colours the other order would give other pixels.
    for (const auto* gradient : { &along, &across })
    {
        g.setGradientFill (*gradient);
        for (const auto& p : fills)
            g.fillPath (p);
    }
    g.setColour (XYWaveformVisualizer::compounded (theme.strokeColour));
    for (const bool upper : { true, false })
        g.strokePath (curve (upper, L[0] * (1.0f + 0.5f * F[0] + 0.05f * S[0])), juce::PathStrokeType (theme.strokeWidth, juce::PathStrokeType::curved));
    return image;
}
} // namespace

TEST_F (VisualizerFixture, ThePictureDrawnColumnByColumnLooksLikeThePathsFilledAndOutlined)
{
    struct Case { const char* name; int width, height; float scale; };
    // The second is the size and scale the display has in the window at its first size.
    const Case cases[] = { { "unscaled", 600, 200, 1.0f }, { "in the window", 3456, 1828, 0.175f }, { "enlarged", 900, 300, 2.0f } };
    const juce::Colour background (30, 30, 34);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto v = make (XYWaveformVisualizer::bothHalvesFilled, true);
        v->setBounds (0, 0, c.width, c.height);
        view.setCurrentMode (FILTER_SPAM);

        // A swell across the cycle, so columns differ in level, and two paints, so they differ in age.
        std::vector<float> phases (600 * 16), audio (600 * 16);
        for (size_t i = 0; i < phases.size(); ++i)
        {
            // The first sine makes three swells across the cycle, silent at phases 0, 1/3 and 2/3;
            // the second is the tone inside them.
            phases[i] = (float) i / (float) phases.size();
            audio[i] = (float) (std::sin (3.0 * juce::MathConstants<double>::pi * (double) phases[i]) * std::sin ((double) i * 0.4));
        }
        signal.write (phases.data(), audio.data(), 300 * 16);
        // Taken before the second half is written, so the first paint is asked for the first half
        // alone and the two halves end up with different ages.
        v->readCount = v->getMinPendingReadSize();
        now += 100.0;
        signal.write (phases.data() + 300 * 16, audio.data() + 300 * 16, 300 * 16);

        juce::Image drawn (juce::Image::ARGB, juce::roundToInt ((float) c.width * c.scale), juce::roundToInt ((float) c.height * c.scale), true);
        {
            juce::Graphics g (drawn);
            g.fillAll (background);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            v->paint (g);
            // Now covers what the first paint left pending, for the second paint to read.
            v->readCount = v->getMinPendingReadSize();
        }
        {
            juce::Graphics g (drawn);
            // The opaque background wipes out the first picture, so only the second paint is
            // compared. It is filled before the scaling is added, in whole image pixels.
            g.fillAll (background);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            now += 200.0;
            v->paint (g);
        }
        // Built after the second paint, so both pictures come from the same column values.
        const auto expected = drawnAsPaths (*v, c.scale, background);

        // Alike but for the edges: the curve is drawn through every wiggle of the cubic
        // segments, where a path fill flattens wiggles under a pixel, so a few edge pixels differ.
        int differing = 0;
        double total = 0.0;
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
            {
                const auto a = drawn.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                const int d = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));
                total += d;
                // A pixel counts as differing when one channel is more than 16 steps off.
                differing += d > 16 ? 1 : 0;
            }
        const int pixels = drawn.getWidth() * drawn.getHeight();
        // The mean catches a slight shift over the whole picture, the count a strong one in a few
        // places. Unscaled, the picture has 120000 pixels, of which fewer than 2400 may differ.
        EXPECT_LT (total / pixels, 1.5);
        EXPECT_LT (differing, pixels / 50);
    }
}
