/*
 * Checks the popup that lists shape files by folder, over real files in a temporary directory. The
 * fixture writes two folders with three shapes and builds a catalogue over them; the tests then
 * build either a whole popup on that catalogue or a single row from shape text. They look at
 * bounds, painted pixels, the names passed to the load callback and which rows have read their
 * shape. A test that changes files on disk has to refresh or rebuild the catalogue before the
 * popup can show the change.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "core/PresetHolderFile.h"
#include "core/TempPresetBrowserModel.h"
#include "core/VeskUtils.h"
#include "engine/Formula.h"
#include "views/GraphPresetBrowserPopup.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
const juce::Colour boxColour { 44, 44, 44 };
const juce::Colour popupColour { 23, 23, 23 };

// A shapes folder on disk and the catalogue over it, as the processor builds its own.
struct ShapePopupFixture : WidgetFixture
{
    ShapePopupFixture()
    {
        // createTempFile only picks an unused name, so the directory has to be made here.
        root.createDirectory();
        // "ramp up" is written before "half step", so a list in name order cannot come from the
        // order of writing.
        write ("basic", "ramp up", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})");
        write ("basic", "half step", R"({"points": [{"x": 0, "y": 1, "t": 0}, {"x": 0.5, "y": 1, "t": 0},
                                                   {"x": 0.5, "y": 0, "t": 0}, {"x": 1, "y": 0, "t": 0}]})");
        write ("steps", "gate", R"({"points": [{"x": 0, "y": 1, "t": 0}, {"x": 1, "y": 0, "t": 0}]})");
        catalogue = makeCatalogue();
    }

    ~ShapePopupFixture() override { root.deleteRecursively(); }

    // ASSERT_TRUE returns from this helper alone: a failed write is reported, but the constructor
    // or test that called it carries on.
    void write (const juce::String& folder, const juce::String& name, const juce::String& text)
    {
        ASSERT_TRUE (VeskUtils::writeTextFile (root.getChildFile (folder).getChildFile (name + ".shape"), text));
    }

    // The load callback notes each shape's name in `loaded`, where the click test finds it. It
    // captures the fixture, so the catalogue must not outlive the fixture. The refresh comes
    // before the return so that a popup built on the catalogue has its folders from the start.
    std::unique_ptr<TempPresetBrowserModel> makeCatalogue()
    {
        std::vector<std::unique_ptr<PresetHolder>> holders;
        holders.push_back (std::make_unique<PresetHolderFile> (root.getFullPathName(), "*.shape"));
        auto model = std::make_unique<TempPresetBrowserModel> ([this] (juce::String name, juce::String) { loaded.add (name); },
                                                               [] { return juce::String(); }, std::move (holders), true);
        model->refresh();
        return model;
    }

    std::unique_ptr<GraphPresetBrowserPopup> makePopup()
    {
        auto popup = std::make_unique<GraphPresetBrowserPopup> (*catalogue, viewGlob);
        popup->setBounds (0, 0, 1863, 2182);
        popup->setVisible (true);
        return popup;
    }

    juce::File root = juce::File::createTempFile ("shape-popup");
    juce::StringArray loaded;
    std::unique_ptr<TempPresetBrowserModel> catalogue;
};

// A row for one shape file's text, at the size the popup gives it.
std::unique_ptr<IndividualGraphPreset> rowFor (const juce::String& data, ViewGlob& glob, const juce::String& name = "shape")
{
    auto row = std::make_unique<IndividualGraphPreset> (Preset { name, data }, glob);
    row->setBounds (0, 0, GraphPresetBrowserPopup::listWidth, 204);
    return row;
}

// A shape file of `count` points, written compactly so that it stays inside the size a file may have.
juce::String pointsJson (int count)
{
    // x alternates between 0 and 1 while y stays at 0.5. Each point takes 22 characters with its
    // comma, so 100000 points make about 2.2 million characters.
    std::string text = R"({"points":[)";
    for (int i = 0; i < count; ++i)
        text += std::string (i > 0 ? "," : "") + R"({"x":)" + std::to_string (i % 2) + R"(,"y":0.5,"t":0})";
    return juce::String (text + "]}");
}
} // namespace

TEST_F (ShapePopupFixture, StacksFolderTabsOnTheLeftAndShowsTheFirstFolderBesideThem)
{
    auto popup = makePopup();

    ASSERT_EQ (popup->getPackNames().size(), 2u);
    // Tabs are 204 high and start 60 down, so the second begins at 60 + 204 = 264. Tabs and list
    // fill the popup's width: 623 + 1240 = 1863.
    EXPECT_EQ (popup->getPackNames()[0]->getBounds(), juce::Rectangle<int> (0, 60, 623, 204));
    EXPECT_EQ (popup->getPackNames()[1]->getBounds(), juce::Rectangle<int> (0, 264, 623, 204));
    for (auto& viewport : popup->getViewports())
        EXPECT_EQ (viewport->getBounds(), juce::Rectangle<int> (623, 60, 1240, 2122));
    // The list is its rows' height and 1246 wide, whatever room the popup leaves it.
    EXPECT_EQ (popup->getPacks()[0]->getBounds(), juce::Rectangle<int> (0, 0, 1246, 2 * 204));
    EXPECT_EQ (popup->getPacks()[0]->presets[1]->getBounds(), juce::Rectangle<int> (0, 204, 1246, 204));

    EXPECT_TRUE (popup->getViewports()[0]->isVisible());
    EXPECT_FALSE (popup->getViewports()[1]->isVisible());
    EXPECT_TRUE (popup->getPackNames()[0]->isSelected);

    // Rows come in name order: "half step" before "ramp up".
    EXPECT_EQ (popup->getPacks()[0]->presets[0]->getShapeName(), "half step");
}

TEST_F (ShapePopupFixture, WritesTabsInUpperCaseAndRowNamesInTitleCase)
{
    auto popup = makePopup();
    const PaintedImage painted (*popup, 0.5f);

    // What the popup should show, drawn on its own: the tab's and the row's text boxes.
    juce::Image expected (juce::Image::ARGB, painted.getImage().getWidth(), painted.getImage().getHeight(), true);
    {
        juce::Graphics g (expected);
        g.addTransform (juce::AffineTransform::scale (0.5f));
        g.fillAll (popupColour);
        g.setColour (ModeUtils::colourOf (viewGlob.currentMode));
        g.setFont (ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Semibold));
        g.drawText ("BASIC", juce::Rectangle<int> (174, 60, 449, 204), juce::Justification::centredLeft, true);
        g.setColour (MyAssets::label1());
        g.setFont (ViewGlob::getFont (70.0f, ViewGlob::FontStyle::Medium));
        g.drawText ("Half Step", juce::Rectangle<int> (623 + 480, 60 + 36, 766, 132), juce::Justification::centredLeft, true);
    }

    // Counts the places where the two pictures differ by more than 8. `at` takes popup units and
    // getPixelAt takes pixels, so (174, 60) is matched with pixel (87, 30), and steps of 2 units
    // visit each pixel once. The expected picture holds the text, so a missing name counts as a
    // difference too.
    auto sameText = [&] (juce::Rectangle<int> area)
    {
        int differing = 0;
        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                if (channelDistance (painted.at ((float) x, (float) y), expected.getPixelAt (x / 2, y / 2)) > 8)
                    ++differing;
        return differing;
    };
    EXPECT_EQ (sameText ({ 174, 60, 449, 204 }), 0) << "tab";
    EXPECT_EQ (sameText ({ 1103, 96, 600, 132 }), 0) << "row name";
}

TEST_F (ShapePopupFixture, DrawsAVerticalStepAsAVerticalLine)
{
    auto row = rowFor (R"({"points": [{"x": 0, "y": 1, "t": 0}, {"x": 0.5, "y": 1, "t": 0},
                                     {"x": 0.5, "y": 0, "t": 0}, {"x": 1, "y": 0, "t": 0}]})", viewGlob);

    // The step is one sample at the top and the next straight below it.
    const auto& samples = row->getSampledPoints();
    // adjacent_find returns the first of the pair, so step + 1 is the sample after the drop. The
    // comparison is exact: the samples must reach 1.0 and 0.0 themselves, with none in between.
    const auto step = std::adjacent_find (samples.begin(), samples.end(), [] (const Point& a, const Point& b)
                                          { return a.y == 1.0 && b.y == 0.0; });
    ASSERT_NE (step, samples.end());
    // The sample before the drop may sit a hair away from 0.5; the one after it must be at 0.5
    // exactly.
    EXPECT_NEAR (step->x, 0.5, 1e-6);
    EXPECT_EQ ((step + 1)->x, 0.5);

    // Picture box (116, 36, 284, 132): the step is at x = 258, the whole height down.
    const PaintedImage painted (*row, 1.0f);
    // The stroke is translucent, so the expected pixel is a blend: 44 + 0.8 * (218 - 44) is about
    // 183 per channel.
    const auto stroke = juce::Colour (218, 218, 218).withAlpha (0.8f);
    const auto strokeOnBox = boxColour.overlaidWith (stroke);
    // These heights stay inside the box, which spans 36 to 168. At x = 240 the curve still runs
    // along the top, so only the box colour may show below it; a slanted step would miss x = 258
    // at some of the heights.
    for (int y : { 50, 80, 102, 130, 150 })
    {
        EXPECT_LE (channelDistance (painted.at (258, (float) y), strokeOnBox), 4) << "y " << y;
        EXPECT_LE (channelDistance (painted.at (240, (float) y), boxColour), 4) << "left of the step, y " << y;
    }
}

TEST_F (ShapePopupFixture, DrawsATensionlessSegmentStraight)
{
    auto row = rowFor (R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})", viewGlob);
    for (const auto& p : row->getSampledPoints())
        EXPECT_NEAR (p.y, p.x, 1e-6);
}

// Files the row cannot draw a curve from, or hostile ones: every row still shows its box and
// name; its curve is whatever loading the same text into the time-warp curve gives, drawn from
// a bounded number of finite samples inside the box.
TEST_F (ShapePopupFixture, ReadsEveryShapeFileAsTheCurveWouldAndDrawsOnlyWhatItCanLoad)
{
    struct Case
    {
        const char* what;
        juce::String data;
        bool drawsCurve;
    };
    // Too long a list is refused whole, not cut to its first points, so the row must end up with
    // none.
    const auto manyPoints = pointsJson (100000);
    const Case cases[] = {
        { "not JSON", "this is not a shape", false },
        { "no points list", R"({"shape": 1})", false },
        { "empty points", R"({"points": []})", false },
        { "one point", R"({"points": [{"x": 0.5, "y": 0.5, "t": 0}]})", false },
        { "points that are not numbers", R"({"points": [{"x": "a"}, {"x": [1]}]})", false },
        { "x far outside", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1e9, "y": 1, "t": 0}, {"x": -1e9, "y": 0.5, "t": 0}]})", true },
        { "huge tension", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 50}]})", true },
        { "huge negative tension", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 0.5, "y": 1, "t": -1e300}, {"x": 1, "y": 0, "t": 0}]})", true },
        { "numbers beyond any double, read as the largest", R"({"points": [{"x": 0, "y": 1e400, "t": 0}, {"x": 0.3, "y": 0.2, "t": 0}, {"x": 1, "y": 0.9, "t": 1e400}, {"x": 1, "y": 0.1, "t": 0}]})", true },
        { "100000 points", manyPoints, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto row = rowFor (c.data, viewGlob, "Hostile Shape");

        // The formula is the reference: the row must accept, refuse and read points exactly as
        // setState does, so a change to the loading rules moves both sides together.
        Formula curve;
        const bool loads = curve.setState (VeskUtils::parseJson (c.data));
        EXPECT_EQ (loads, c.drawsCurve);
        const auto expectedPoints = loads ? curve.getPrimaryPoints() : std::vector<Point>();
        ASSERT_EQ (row->getPoints().size(), expectedPoints.size());
        for (size_t i = 0; i < expectedPoints.size(); ++i)
        {
            EXPECT_EQ (row->getPoints()[i].x, expectedPoints[i].x);
            EXPECT_EQ (row->getPoints()[i].y, expectedPoints[i].y);
            EXPECT_EQ (row->getPoints()[i].t, expectedPoints[i].t);
        }

        const auto& samples = row->getSampledPoints();
        EXPECT_EQ (samples.empty(), ! c.drawsCurve);
        // The limit depends on the largest curve allowed and not on the file, so no text can make
        // a row draw without bound.
        EXPECT_LE (samples.size(), (size_t) 50 + 6 * Formula::maxPoints);
        for (const auto& p : samples)
        {
            // A NaN or an infinity ends the test at once. y may overshoot its range by 1e-6, x not
            // at all.
            ASSERT_TRUE (std::isfinite (p.x) && std::isfinite (p.y));
            EXPECT_TRUE (p.x >= 0.0 && p.x <= 1.0 && p.y >= -1e-6 && p.y <= 1.0 + 1e-6) << p.x << " " << p.y;
        }

        // Against the same row without a curve: the box and the name are the same, the picture
        // differs exactly when a curve is drawn.
        const PaintedImage painted (*row, 1.0f);
        // The temporary row is gone after this statement and only its picture stays. It has the
        // same name and size as the row under test, so a differing pixel has to come from the
        // curve.
        const PaintedImage bare (*rowFor ("", viewGlob, "Hostile Shape"), 1.0f);
        int curvePixels = 0;
        for (int y = 0; y < 204; ++y)
            for (int x = 0; x < 1246; ++x)
                if (painted.at ((float) x, (float) y) != bare.at ((float) x, (float) y))
                    ++curvePixels;
        EXPECT_EQ (curvePixels > 0, c.drawsCurve);
        EXPECT_EQ (bare.at (258, 102), boxColour) << "the box is drawn";
        EXPECT_GT (countPixelsNear (painted, { 480, 60, 400, 90 }, MyAssets::label1(), 30), 0) << "the name is drawn";
    }
}

TEST_F (ShapePopupFixture, AClickOnAShapeLoadsItAndLeavesThePopupOpenAndUnchanged)
{
    auto popup = makePopup();
    popup->addToDesktop (0);
    // The address is kept to tell whether loading rebuilds the rows: a new row object would show
    // as a different pointer.
    auto* firstRow = popup->getPacks()[0]->presets[0].get();
    MouseSynth mouse (*popup);

    // y = 364 is 304 into the list, and with rows 204 high that is row 1, "ramp up".
    mouse.click ({ 623 + 600, 60 + 204 + 100 });
    EXPECT_EQ (loaded, juce::StringArray ({ "ramp up" }));
    EXPECT_EQ (catalogue->currentFolder, "basic");
    EXPECT_TRUE (popup->isVisible());
    EXPECT_EQ (popup->getPacks()[0]->presets[0].get(), firstRow);

    // A tab click shows the other folder; its rows load from that folder.
    mouse.click ({ 300, 60 + 204 + 100 });
    EXPECT_EQ (popup->getSelectedPack(), 1);
    EXPECT_FALSE (popup->getViewports()[0]->isVisible());
    EXPECT_TRUE (popup->getViewports()[1]->isVisible());
    EXPECT_TRUE (popup->getPackNames()[1]->isSelected);
    mouse.click ({ 623 + 600, 60 + 100 });
    // An index past the end of a StringArray gives an empty string, so a click that loaded nothing
    // fails the comparison instead of crashing.
    EXPECT_EQ (loaded[1], "gate");
    EXPECT_EQ (catalogue->currentFolder, "steps");
    popup->removeFromDesktop();
}

TEST_F (ShapePopupFixture, HoveringARowLightsItUp)
{
    auto row = rowFor (R"({"points": []})", viewGlob);
    // (1000, 20) lies above the name box, which starts at y = 36, and right of the picture box, so
    // it shows the row's background alone.
    const auto before = PaintedImage (*row, 1.0f).at (1000, 20);
    const auto& mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (mouse, {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, row.get(), row.get(), juce::Time(), {}, juce::Time(), 0, false);
    row->mouseEnter (event);
    const auto lit = PaintedImage (*row, 1.0f).at (1000, 20);
    EXPECT_GT (lit.getBrightness(), before.getBrightness());
    row->mouseExit (event);
    EXPECT_EQ (PaintedImage (*row, 1.0f).at (1000, 20), before);
}

TEST_F (ShapePopupFixture, ASavedShapeAppearsAfterTheCatalogueRefreshes)
{
    auto popup = makePopup();
    // Selected before the refresh, so that keeping the selection can be told from falling back to
    // the first tab.
    popup->selectPack (1);
    write ("steps", "new stairs", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})");
    catalogue->refresh();

    ASSERT_EQ (popup->getPacks()[1]->presets.size(), 2u);
    EXPECT_EQ (popup->getPacks()[1]->presets[1]->getShapeName(), "new stairs");
    EXPECT_EQ (popup->getSelectedPack(), 1);
    EXPECT_TRUE (popup->getViewports()[1]->isVisible());
}

TEST_F (ShapePopupFixture, APopupGoingAwayLeavesAnotherPopupsRefreshInPlace)
{
    auto first = makePopup();
    auto second = makePopup();
    // Both popups depend on the catalogue's onRefresh hook. Destroying the one built first must
    // leave the hook working for the other, or the refresh below would not reach it.
    first.reset();

    write ("basic", "later", R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})");
    catalogue->refresh();
    EXPECT_EQ (second->getPacks()[0]->presets.size(), 3u);

    second.reset();
    EXPECT_FALSE (catalogue->onRefresh) << "the last popup takes its hook with it";
    catalogue->refresh();
}

TEST_F (ShapePopupFixture, AnEmptyCatalogueShowsTheBackgroundOnly)
{
    root.deleteRecursively();
    root.createDirectory();
    // The catalogue is replaced before a popup exists, because a popup is built on a reference to
    // it.
    catalogue = makeCatalogue();
    auto popup = makePopup();

    EXPECT_TRUE (popup->getPackNames().empty());
    const PaintedImage painted (*popup, 0.25f);
    for (auto point : { juce::Point<int> (300, 160), juce::Point<int> (1200, 200), juce::Point<int> (1800, 2100) })
        EXPECT_EQ (painted.at (point), popupColour);
}

TEST_F (ShapePopupFixture, AfterLosingTheSelectedFolderNoListShowsUntilATabIsClicked)
{
    auto popup = makePopup();
    popup->selectPack (1);
    root.getChildFile ("steps").deleteRecursively();
    catalogue->refresh();

    // One folder is left, so the selected index 1 no longer exists. The refresh does not select
    // the remaining folder in its place.
    ASSERT_EQ (popup->getViewports().size(), 1u);
    EXPECT_FALSE (popup->getViewports()[0]->isVisible());
    popup->selectPack (0);
    EXPECT_TRUE (popup->getViewports()[0]->isVisible());
}

TEST_F (ShapePopupFixture, AFolderWithManyShapesScrollsVertically)
{
    for (int i = 0; i < 20; ++i)
        write ("basic", "shape " + juce::String (i), R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})");
    catalogue->refresh();
    auto popup = makePopup();

    // 22 rows of 204 are 4488 high against a view of 2122, so there is room to scroll to 1000. The
    // list is also 6 wider than the view (1246 against 1240), and still no horizontal bar may
    // appear.
    auto& viewport = *popup->getViewports()[0];
    EXPECT_TRUE (viewport.isVerticalScrollBarShown());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
    viewport.setViewPosition (0, 1000);
    EXPECT_EQ (viewport.getViewPositionY(), 1000);
}

TEST_F (ShapePopupFixture, ShapesAreReadOnlyWhenTheirRowsAreDrawn)
{
    // Two digits keep the names in numeric order when sorted as text. With the fixture's two
    // shapes this makes 32 rows, and "half step" stays first.
    for (int i = 0; i < 30; ++i)
        write ("basic", "shape " + juce::String (i).paddedLeft ('0', 2), R"({"points": [{"x": 0, "y": 0, "t": 0}, {"x": 1, "y": 1, "t": 0}]})");
    catalogue->refresh();
    auto popup = makePopup();

    // Counts the rows of a folder that have read their shape. The counts have to be taken before
    // getPoints is called, since asking for the points makes a row read.
    const auto curvesRead = [&popup] (size_t folder)
    {
        const auto& rows = popup->getPacks()[folder]->presets;
        return (int) std::count_if (rows.begin(), rows.end(), [] (const auto& row) { return row->hasReadCurve(); });
    };
    ASSERT_EQ (popup->getPacks()[0]->presets.size(), 32u);
    EXPECT_EQ (curvesRead (0), 0) << "a popup built with the window reads no shape";
    EXPECT_EQ (curvesRead (1), 0);

    // Drawn: the rows in the view of the folder shown, and no other.
    const PaintedImage painted (*popup, 0.25f);
    // 2122 / 204 gives 10 whole rows, plus one for a row cut off at the bottom: at most 11 of the
    // 32 may have been read.
    const int inView = popup->getViewports()[0]->getMaximumVisibleHeight() / 204 + 1;
    EXPECT_GT (curvesRead (0), 0);
    EXPECT_LE (curvesRead (0), inView);
    EXPECT_EQ (curvesRead (1), 0);
    EXPECT_EQ (popup->getPacks()[0]->presets[0]->getShapeName(), "half step");
    EXPECT_EQ (popup->getPacks()[0]->presets[0]->getPoints().size(), 4u) << "asked for, a row reads its shape";
}
