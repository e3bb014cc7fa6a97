#include <gtest/gtest.h>

#include "toolkit/ScaledPicture.h"

#include <atomic>

namespace
{
const juce::Colour red (255, 0, 0), blue (0, 0, 255);

// Left half red, right half blue.
juce::Image halves (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (red);
    g.setColour (blue);
    g.fillRect (width / 2, 0, width - width / 2, height);
    return image;
}

// The picture drawn over a 400 x 200 area through a scale, as a window draws its views.
juce::Image drawnAt (ScaledPicture& picture, float scale, juce::Point<float> origin = {})
{
    juce::Image target (juce::Image::ARGB, juce::roundToInt (500 * scale), juce::roundToInt (300 * scale), true);
    juce::Graphics g (target);
    g.addTransform (juce::AffineTransform::scale (scale));
    picture.draw (g, juce::Rectangle<float> (origin.x, origin.y, 400.0f, 200.0f));
    return target;
}

int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}
} // namespace

TEST (ScaledPicture, DecodesWhenFirstDrawnAndScalesAgainOnlyWhenItsSizeOnScreenChanges)
{
    int loads = 0;
    ScaledPicture picture ([&] { ++loads; return halves (1600, 800); });
    EXPECT_EQ (loads, 0);

    struct Case { float scale; int loadsAfter; int scaledWidth; };
    const Case cases[] = { { 0.25f, 1, 100 }, { 0.25f, 1, 100 }, { 0.5f, 2, 200 }, { 0.5f, 2, 200 }, { 0.175f, 3, 70 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.scale);
        const auto drawn = drawnAt (picture, c.scale);
        EXPECT_EQ (loads, c.loadsAfter);
        EXPECT_EQ (picture.getScaled().getWidth(), c.scaledWidth);
        EXPECT_EQ (picture.getScaled().getHeight(), c.scaledWidth / 2);

        // Each half where it belongs, nothing outside the area.
        EXPECT_LE (distance (drawn.getPixelAt (juce::roundToInt (100 * c.scale), juce::roundToInt (100 * c.scale)), red), 2);
        EXPECT_LE (distance (drawn.getPixelAt (juce::roundToInt (300 * c.scale), juce::roundToInt (100 * c.scale)), blue), 2);
        EXPECT_EQ (drawn.getPixelAt (juce::roundToInt (450 * c.scale), juce::roundToInt (100 * c.scale)).getAlpha(), 0);
    }
}

TEST (ScaledPicture, LooksLikeThePictureStretchedOverItsAreaDirectly)
{
    // A smooth picture, so that a shift of less than a pixel shows as a small difference only.
    juce::Image source (juce::Image::ARGB, 800, 400, true);
    {
        juce::Graphics g (source);
        g.setGradientFill (juce::ColourGradient (red, 0.0f, 0.0f, blue, 800.0f, 400.0f, false));
        g.fillAll();
    }

    for (auto origin : { juce::Point<float> (0.0f, 0.0f), juce::Point<float> (37.0f, 11.0f) })
    {
        ScaledPicture picture (source);
        const auto blitted = drawnAt (picture, 0.35f, origin);

        juce::Image direct (juce::Image::ARGB, blitted.getWidth(), blitted.getHeight(), true);
        {
            juce::Graphics g (direct);
            g.addTransform (juce::AffineTransform::scale (0.35f));
            g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
            g.drawImage (source, juce::Rectangle<float> (origin.x, origin.y, 400.0f, 200.0f), juce::RectanglePlacement::stretchToFit);
        }

        // Away from the edges, where a pixel's coverage may round the other way.
        const auto inner = juce::Rectangle<float> (origin.x, origin.y, 400.0f, 200.0f).reduced (8.0f) * 0.35f;
        int worst = 0;
        for (int y = (int) inner.getY(); y < (int) inner.getBottom(); ++y)
            for (int x = (int) inner.getX(); x < (int) inner.getRight(); ++x)
                worst = juce::jmax (worst, distance (blitted.getPixelAt (x, y), direct.getPixelAt (x, y)));
        EXPECT_LE (worst, 4) << origin.toString();
    }
}

TEST (ScaledPicture, AnUnusableSourceDrawsNothingAndIsNotAskedForAgainAtTheSameSize)
{
    int loads = 0;
    ScaledPicture picture ([&] { ++loads; return juce::Image(); });

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (drawnAt (picture, 0.25f).getPixelAt (50, 25).getAlpha(), 0);
    EXPECT_EQ (loads, 1);

    drawnAt (picture, 0.5f);
    EXPECT_EQ (loads, 2);
}

TEST (ScaledPicture, AWindowResizedStepByStepDecodesItsPictureAFewTimesNotOncePerStep)
{
    // A stored size larger than any shown, and one smaller than the largest shown.
    const struct { const char* what; int storedWidth; int loadsGrowing; } cases[] = { { "stored large", 1600, 5 }, { "stored small", 300, 4 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int loads = 0;
        ScaledPicture picture ([&] (int width, int height)
        {
            ++loads;
            return halves (juce::jmin (width, c.storedWidth), juce::jmin (height, c.storedWidth / 2));
        });

        // A corner dragged from a quarter to a whole of 400 x 200, in 40 steps, then back.
        std::vector<float> scales;
        for (int step = 0; step <= 40; ++step)
            scales.push_back (0.25f + 0.75f * (float) step / 40.0f);
        for (int step = 39; step >= 0; --step)
            scales.push_back (0.25f + 0.75f * (float) step / 40.0f);

        for (size_t i = 0; i < scales.size(); ++i)
        {
            const auto scale = scales[i];
            const auto drawn = drawnAt (picture, scale);
            const auto width = juce::roundToInt (400 * scale);
            ASSERT_EQ (picture.getScaled().getWidth(), width) << scale;
            EXPECT_LE (distance (drawn.getPixelAt (juce::roundToInt (100 * scale), juce::roundToInt (100 * scale)), red), 2) << scale;
            EXPECT_LE (distance (drawn.getPixelAt (juce::roundToInt (300 * scale), juce::roundToInt (100 * scale)), blue), 2) << scale;
            if (i == 40)
                EXPECT_LE (loads, c.loadsGrowing) << "growing";
        }
        EXPECT_LE (loads, c.loadsGrowing) << "shrinking back decodes nothing";

        // Let go and shown again: decoded afresh at the size shown.
        const auto before = loads;
        picture.release();
        drawnAt (picture, 0.25f);
        EXPECT_EQ (loads, before + 1);
    }
}

namespace
{
const juce::Colour standIn (20, 200, 40);

bool pumpUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 500 && ! condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}
} // namespace

TEST (ScaledPicture, OnAWorkerItShowsAColourThenThePictureDecodedOffTheMessageThread)
{
    PictureWorker worker;
    std::atomic<int> loads { 0 }, loadsOnTheMessageThread { 0 };
    int ready = 0;
    ScaledPicture picture ([&] (int width, int height)
    {
        ++loads;
        loadsOnTheMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
        return halves (width, height);
    });
    picture.decodeOn (worker, standIn, [&] { ++ready; });

    // The first paint: the colour over the whole area, nothing decoded yet.
    auto drawn = drawnAt (picture, 0.25f);
    EXPECT_LE (distance (drawn.getPixelAt (25, 25), standIn), 2);
    EXPECT_LE (distance (drawn.getPixelAt (75, 25), standIn), 2);
    EXPECT_EQ (drawn.getPixelAt (110, 25).getAlpha(), 0);

    ASSERT_TRUE (pumpUntil ([&] { return ready == 1; }));
    drawn = drawnAt (picture, 0.25f);
    EXPECT_LE (distance (drawn.getPixelAt (25, 25), red), 2);
    EXPECT_LE (distance (drawn.getPixelAt (75, 25), blue), 2);

    // Grown: the picture it has, stretched, until the larger one comes.
    drawn = drawnAt (picture, 0.5f);
    EXPECT_LE (distance (drawn.getPixelAt (50, 50), red), 2);
    EXPECT_LE (distance (drawn.getPixelAt (150, 50), blue), 2);
    ASSERT_TRUE (pumpUntil ([&] { return ready == 2; }));
    drawnAt (picture, 0.5f);
    EXPECT_EQ (picture.getScaled().getWidth(), 200);

    // Nothing more to decode, and nothing decoded where the window paints.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (ready, 2);
    EXPECT_EQ (loads.load(), 2);
    EXPECT_EQ (loadsOnTheMessageThread.load(), 0);
}

TEST (ScaledPicture, APictureOrWorkerGoneMidDecodeIsNeverCalledBack)
{
    // Gone while the decode runs: the picture alone, then the picture and its worker together
    // (a window closed as it opens).
    for (const bool workerToo : { false, true })
    {
        SCOPED_TRACE (workerToo ? "picture and worker" : "picture");
        auto worker = std::make_unique<PictureWorker>();
        std::atomic<bool> started { false };
        int ready = 0;
        auto picture = std::make_unique<ScaledPicture> ([&] (int width, int height)
        {
            started = true;
            juce::Thread::sleep (150);
            return halves (width, height);
        });
        picture->decodeOn (*worker, standIn, [&] { ++ready; });
        drawnAt (*picture, 0.25f);

        ASSERT_TRUE (pumpUntil ([&] { return started.load(); }));
        picture.reset();
        if (workerToo)
            worker.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
        EXPECT_EQ (ready, 0);
    }
}

TEST (ScaledPicture, ADecodeThatThrowsOnAWorkerGivesNoPictureAndTheWorkerDecodesOn)
{
    PictureWorker worker;
    std::atomic<int> loads { 0 };
    int ready = 0;
    ScaledPicture picture (ScaledPicture::SizedLoader ([&] (int width, int height) -> juce::Image
    {
        // Memory running out while the first file is read.
        if (loads++ == 0)
            throw std::bad_alloc();
        return halves (width, height);
    }));
    picture.decodeOn (worker, standIn, [&] { ++ready; });

    // As a decode that failed: nothing drawn, and not asked for again at this size.
    drawnAt (picture, 0.25f);
    ASSERT_TRUE (pumpUntil ([&] { return ready == 1; }));
    EXPECT_EQ (drawnAt (picture, 0.25f).getPixelAt (25, 25).getAlpha(), 0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (loads.load(), 1);

    // The worker goes on: the next size is decoded and shown.
    drawnAt (picture, 0.5f);
    ASSERT_TRUE (pumpUntil ([&] { return ready == 2; }));
    EXPECT_LE (distance (drawnAt (picture, 0.5f).getPixelAt (50, 50), red), 2);
}
