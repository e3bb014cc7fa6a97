#include <gtest/gtest.h>

#include "core/MPF.h"
#include "engine/Formula.h"
#include "tests/support/CurveInvariants.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// Notifications of all listeners in the order they arrived, with the curve each one saw.
struct Log
{
    std::vector<std::string> events;
};

struct RecordingListener : FormulaInteractionListener
{
    RecordingListener (Log& l, std::string n) : log (l), name (std::move (n)) {}
    void gestureStart() override { log.events.push_back (name + " start"); }
    void gestureEnd() override { log.events.push_back (name + " end"); }
    Log& log;
    std::string name;
};

// A curve with a grid parameter like the time-warp graph's "Graph Quantization".
struct CurveEditing : ::testing::Test
{
    CurveEditing()
    {
        formula.gridMPF = &grid;
        formula.addListener (&first);
        formula.addListener (&second);
    }

    void setGrid (int cells)
    {
        const float normalised = cells == 0 ? 0.0f : cells == 16 ? 0.2f : cells == 24 ? 0.4f : cells == 32 ? 0.6f : cells == 48 ? 0.8f : 1.0f;
        grid.setValueNotifyingHost (normalised);
        ASSERT_EQ ((int) grid.getStaticValueScaled(), cells);
    }

    void setCurve (std::vector<Point> points) { formula.setPoints (std::move (points)); }
    std::vector<Point> points() const { return formula.getPrimaryPoints(); }
    Point point (size_t i) const { return formula.getPrimaryPoints().at (i); }

    void press (float x, float y, bool step = false) { formula.click (x, y, step); }

    MPF grid { "Graph Quantization", 11, 0.0f, [] (float x)
    {
        static const float sizes[] = { 0.0f, 16.0f, 24.0f, 32.0f, 48.0f, 64.0f };
        return sizes[(int) std::round (clampUnit (x) * 5.0f)];
    } };
    Formula formula;
    Log log;
    RecordingListener first { log, "first" }, second { log, "second" };
};

void expectPoint (const Point& p, double x, double y, const char* what)
{
    EXPECT_NEAR (p.x, x, 1e-6) << what;
    EXPECT_NEAR (p.y, y, 1e-6) << what;
}
} // namespace

TEST_F (CurveEditing, HitTestPrefersPointsAndEarlierCandidatesOnTies)
{
    struct Case
    {
        const char* what;
        std::vector<Point> curve;
        float x, y;
        int index;
        bool isTension;
        bool hit;
    };
    // Dyadic positions, so the tied distances are exactly equal.
    const Case cases[] = {
        { "a point and a handle at the same distance: the point", { { 0, 0, 0 }, { 0.015625, 0, 0 }, { 1, 0, 0 } }, 0.01171875f, 0.0f, 1, false, true },
        { "two points at the same distance: the earlier", { { 0, 0, 0 }, { 0.5, 0.25, 0 }, { 0.5, 0.2734375, 0 }, { 1, 0.2734375, 0 } }, 0.5f, 0.26171875f, 1, false, true },
        { "a handle strictly nearer: the point ending its segment", { { 0, 0, 0 }, { 1, 1, 0 } }, 0.5f, 0.51f, 1, true, true },
        { "nothing within the radius", { { 0, 0, 0 }, { 1, 1, 0 } }, 0.3f, 0.6f, -1, false, false },
    };

    for (const auto& c : cases)
    {
        setCurve (c.curve);
        int index;
        float distance;
        bool isTension;
        formula.getClosestPoint (c.x, c.y, index, distance, isTension);
        EXPECT_EQ (distance <= formula.pickRadius, c.hit) << c.what;
        if (c.hit)
        {
            EXPECT_EQ (index, c.index) << c.what;
            EXPECT_EQ (isTension, c.isTension) << c.what;
        }
    }
}

TEST_F (CurveEditing, DraggingPointsKeepsEndsInPlaceAndNeighboursInOrder)
{
    setGrid (0);

    // The first point moves only up and down.
    press (0.0f, 1.0f);
    formula.drag (0.3f, 0.4f, false);
    formula.unclicked (0.3f, 0.4f);
    expectPoint (point (0), 0.0, 0.4, "first point");

    // The last point too, and it stays within 0..1.
    press (1.0f, 1.0f);
    formula.drag (0.7f, -0.5f, false);
    formula.unclicked (0.7f, -0.5f);
    expectPoint (point (2), 1.0, 0.0, "last point");

    // An inner point stops at its right neighbour's x.
    setCurve ({ { 0, 0, 0 }, { 0.25, 0.5, 0 }, { 0.75, 0.5, 0 }, { 1, 1, 0 } });
    press (0.25f, 0.5f);
    formula.drag (0.9f, 0.6f, false);
    expectPoint (point (1), 0.75, 0.6, "stopped at the neighbour");
    formula.drag (-0.2f, 1.7f, false);
    expectPoint (point (1), 0.0, 1.0, "stopped at the left neighbour, y clamped");
    formula.unclicked (0.0f, 1.0f);
    EXPECT_TRUE (isCompleteCurve (points()));
}

TEST_F (CurveEditing, DraggingSnapsToTheGridOnlyWhenThereIsOne)
{
    setCurve ({ { 0, 0, 0 }, { 0.25, 0.2, 0 }, { 0.6, 0.3, 0 }, { 0.75, 0.2, 0 }, { 1, 1, 0 } });

    setGrid (16);
    press (0.6f, 0.3f);
    formula.drag (0.51f, 0.49f, false);
    formula.unclicked (0.51f, 0.49f);
    expectPoint (point (2), 0.5, 0.5, "grid 16");

    setGrid (0);
    press (0.5f, 0.5f);
    formula.drag (0.51f, 0.49f, false);
    formula.unclicked (0.51f, 0.49f);
    EXPECT_EQ (point (2).x, (double) 0.51f);
    EXPECT_EQ (point (2).y, (double) 0.49f);

    // Published: the audio side sees the new point at once.
    EXPECT_NEAR (formula.calculatePoint (0.51f, nullptr), 0.49f, 1e-6f);
}

TEST_F (CurveEditing, DraggingAHandleBendsFromItsTensionAtThePress)
{
    struct Case
    {
        const char* what;
        std::vector<Point> curve;
        float up;
        double tension;
    };
    const Case cases[] = {
        { "rising, up by 0.1", { { 0, 0, 0 }, { 1, 1, 0.2 } }, 0.1f, 0.2 - 0.13 },
        { "rising, up by 0.8: clamped", { { 0, 0, 0 }, { 1, 1, 0 } }, 0.8f, -1.0 },
        { "falling, up by 0.1", { { 0, 1, 0 }, { 1, 0, 0 } }, 0.1f, 0.13 },
        { "flat counts as falling", { { 0, 0.5, 0 }, { 1, 0.5, -0.5 } }, -0.2f, -0.5 - 0.26 },
    };

    for (const auto& c : cases)
    {
        setCurve (c.curve);
        const auto handle = formula.getTensionPoints().at (0);
        press ((float) handle.x, (float) handle.y);
        // Only the last drag counts: the change is measured from the press.
        formula.drag ((float) handle.x, (float) handle.y + 0.5f * c.up, false);
        formula.drag ((float) handle.x, (float) handle.y + c.up, false);
        formula.unclicked ((float) handle.x, (float) handle.y + c.up);
        EXPECT_NEAR (point (1).t, c.tension, 1e-5) << c.what;
        expectPoint (point (1), 1.0, c.curve[1].y, c.what);
    }
}

TEST_F (CurveEditing, DragAfterAMissedPressOrAReplacedListChangesNothing)
{
    const auto before = points();
    press (0.3f, 0.3f); // nothing there
    formula.drag (0.5f, 0.8f, false);
    formula.unclicked (0.5f, 0.8f);
    ASSERT_EQ (points().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        expectPoint (points()[i], before[i].x, before[i].y, "unchanged");

    // A state load during a drag leaves the dragged index pointing past the new list.
    press (1.0f, 1.0f);
    formula.setPoints ({ { 0, 0.2, 0 }, { 1, 0.3, 0 } });
    formula.drag (0.5f, 0.5f, false);
    formula.updateTimeDecays (1000.0);
    formula.unclicked (0.5f, 0.5f);
    EXPECT_TRUE (isCompleteCurve (points()));
}

TEST_F (CurveEditing, DoubleClickInsertsStraightensAndDeletes)
{
    setGrid (0);

    // On nothing: a new straight point between its neighbours.
    formula.doubleClick (0.3f, 0.4f, false);
    ASSERT_EQ (points().size(), 4u);
    expectPoint (point (1), 0.3, 0.4, "inserted");
    EXPECT_EQ (point (1).t, 0.0);

    // At an existing x: before that point, a vertical jump.
    formula.doubleClick (0.5f, 0.1f, false);
    ASSERT_EQ (points().size(), 5u);
    expectPoint (point (2), 0.5, 0.1, "jump below");
    expectPoint (point (3), 0.5, 0.8, "jump above");

    // On a handle: the segment turns straight.
    const auto handle = formula.getTensionPoints().back();
    ASSERT_NE (point (4).t, 0.0);
    formula.doubleClick ((float) handle.x, (float) handle.y, false);
    EXPECT_EQ (point (4).t, 0.0);

    // On an inner point: gone.
    formula.doubleClick (0.3f, 0.4f, false);
    ASSERT_EQ (points().size(), 4u);
    expectPoint (point (1), 0.5, 0.1, "after the deletion");

    // Outside the graph's height the new point stays inside it.
    formula.doubleClick (0.9f, 1.4f, false);
    ASSERT_TRUE (isCompleteCurve (points()));

    // With a grid, the new point lands on it.
    setGrid (16);
    formula.doubleClick (0.16f, 0.34f, false);
    expectPoint (point (1), 0.1875, 0.3125, "snapped");
}

TEST_F (CurveEditing, DoubleClickOnAnEndOrInStepModeDoesNothingAndTellsNoOne)
{
    const auto before = points();
    formula.doubleClick (0.0f, 1.0f, false);
    formula.doubleClick (1.0f, 1.0f, false);
    formula.doubleClick (0.3f, 0.4f, true);

    EXPECT_TRUE (log.events.empty());
    ASSERT_EQ (points().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        expectPoint (points()[i], before[i].x, before[i].y, "unchanged");
}

TEST_F (CurveEditing, EveryPressAndReleaseNotifiesOnceInRegistrationOrder)
{
    using Events = std::vector<std::string>;

    press (0.3f, 0.3f); // a miss still opens a gesture
    formula.unclicked (0.3f, 0.3f);
    EXPECT_EQ (log.events, (Events { "first start", "second start", "first end", "second end" }));

    log.events.clear();
    press (0.5f, 0.8f);
    for (int i = 0; i < 5; ++i)
        formula.drag (0.5f, 0.8f - 0.05f * (float) i, false);
    formula.unclicked (0.5f, 0.6f);
    EXPECT_EQ (log.events, (Events { "first start", "second start", "first end", "second end" }));

    // A double click arrives after its own press and release and adds one end.
    log.events.clear();
    press (0.3f, 0.4f);
    formula.unclicked (0.3f, 0.4f);
    formula.doubleClick (0.3f, 0.4f, false);
    EXPECT_EQ (log.events, (Events { "first start", "second start", "first end", "second end", "first end", "second end" }));

    // Step drawing: one start and one end for the whole stroke.
    log.events.clear();
    press (0.1f, 0.5f, true);
    formula.drag (0.4f, 0.5f, true);
    formula.drag (0.6f, 0.5f, true);
    formula.unclicked (0.6f, 0.5f);
    EXPECT_EQ (log.events, (Events { "first start", "second start", "first end", "second end" }));
}

TEST_F (CurveEditing, StepDrawingWithoutSnappingStillUsesSixteenCells)
{
    setGrid (0);
    const float oldAt025 = formula.calculatePoint (0.25f, nullptr);
    const float oldAt03125 = formula.calculatePoint (0.3125f, nullptr);

    press (0.3f, 0.7f, true);
    const auto stepped = points();
    ASSERT_EQ (stepped.size(), 7u);
    expectPoint (stepped[0], 0.0, 1.0, "old start");
    expectPoint (stepped[1], 0.25, oldAt025, "old value at the left edge");
    expectPoint (stepped[2], 0.25, 0.7, "level from the left edge");
    expectPoint (stepped[3], 0.3125, 0.7, "level to the right edge");
    expectPoint (stepped[4], 0.3125, oldAt03125, "old value at the right edge");
    expectPoint (stepped[5], 0.5, 0.8, "old middle");
    expectPoint (stepped[6], 1.0, 1.0, "old end");

    // Dragging on covers every cell swept since the previous call, at that call's level.
    formula.drag (0.45f, 0.6f, true);
    for (float x : { 0.26f, 0.3f, 0.4f, 0.49f })
        EXPECT_NEAR (formula.calculatePoint (x, nullptr), 0.6f, 1e-6f) << x;
    for (const auto& p : points())
        EXPECT_FALSE (p.x > 0.25 && p.x < 0.5) << p.x;
    formula.unclicked (0.45f, 0.6f);

    // A new press starts afresh: only its own cell is set, not everything since 0.45.
    press (0.9f, 0.2f, true);
    formula.unclicked (0.9f, 0.2f);
    EXPECT_NEAR (formula.calculatePoint (0.9f, nullptr), 0.2f, 1e-6f);
    EXPECT_GT (formula.calculatePoint (0.85f, nullptr), 0.8f);
    EXPECT_NEAR (formula.calculatePoint (0.45f, nullptr), 0.6f, 1e-6f);
    bool middleKept = false;
    for (const auto& p : points())
        middleKept = middleKept || (p.x == 0.5 && p.y == 0.8);
    EXPECT_TRUE (middleKept);
    EXPECT_TRUE (isCompleteCurve (points()));
}

TEST_F (CurveEditing, StepDrawingAtTheEndsReplacesTheOldEndValues)
{
    setGrid (16);

    // The first cell: the curve starts at the new level, and the flat run leaves no
    // redundant point when the curve already lies there.
    setCurve ({ { 0, 0.5, 0 }, { 1, 0.5, 0 } });
    press (0.03f, 0.52f, true); // 0.52 snaps to 0.5
    formula.unclicked (0.03f, 0.52f);
    ASSERT_EQ (points().size(), 2u);
    expectPoint (point (0), 0.0, 0.5, "start");
    expectPoint (point (1), 1.0, 0.5, "end");

    setCurve ({ { 0, 0, 0 }, { 1, 1, 0 } });
    press (0.03f, 0.8f, true);
    formula.unclicked (0.03f, 0.8f);
    expectPoint (point (0), 0.0, 0.8125, "new start level");
    expectPoint (point (1), 0.0625, 0.8125, "new level's right edge");

    // The last cell: the curve ends at the new level.
    press (0.98f, 0.3f, true);
    formula.unclicked (0.98f, 0.3f);
    expectPoint (points().back(), 1.0, 0.3125, "new end level");
    expectPoint (points()[points().size() - 2], 0.9375, 0.3125, "new level's left edge");
    EXPECT_TRUE (isCompleteCurve (points()));
}

TEST_F (CurveEditing, RandomEditingNeverBreaksTheCurve)
{
    std::srand (41);
    const auto r = [] { return (float) std::rand() / (float) RAND_MAX * 1.4f - 0.2f; };
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();

    for (int cells : { 0, 16, 24, 48, 64 })
    {
        setGrid (cells);
        for (int stroke = 0; stroke < 300; ++stroke)
        {
            const bool step = stroke % 3 == 0;
            // Pressing on an existing point or handle half the time.
            const auto handles = formula.getTensionPoints();
            const auto target = stroke % 2 == 0 ? points()[(size_t) std::rand() % points().size()]
                                                : handles[(size_t) std::rand() % handles.size()];
            press ((float) target.x, (float) target.y, step);
            for (int move = 0; move < 4; ++move)
                formula.drag (r(), r(), step);
            formula.drag (nan, 0.5f, step);
            formula.updateTimeDecays (1000.0 + stroke);
            formula.unclicked (r(), r());

            if (stroke % 5 == 0)
                formula.doubleClick (r(), r(), false);
            if (stroke % 7 == 0)
                formula.doubleClick ((float) target.x, (float) target.y, false);

            ASSERT_TRUE (isCompleteCurve (points())) << "grid " << cells << ", stroke " << stroke;
            ASSERT_TRUE (std::isfinite (formula.calculatePoint (r(), nullptr)));
        }
    }
}

TEST_F (CurveEditing, HoverHighlightsAndReleaseAfterADragUpdatesTheHighlight)
{
    bool highlighted;
    int index;
    bool isTension;

    formula.focusAreaMoved (0.5f, 0.8f);
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    EXPECT_TRUE (highlighted);
    EXPECT_EQ (index, 1);
    EXPECT_FALSE (isTension);

    // A miss clears the flag but keeps the index and kind.
    formula.focusAreaMoved (0.3f, 0.3f);
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    EXPECT_FALSE (highlighted);
    EXPECT_EQ (index, 1);

    // Pressing leaves the highlight alone; releasing after a drag sets it where the pointer is.
    const auto handle = formula.getTensionPoints().at (1);
    press ((float) handle.x, (float) handle.y);
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    EXPECT_FALSE (highlighted);
    formula.unclicked ((float) handle.x, (float) handle.y);
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    EXPECT_TRUE (highlighted);
    EXPECT_EQ (index, 2);
    EXPECT_TRUE (isTension);

    formula.clearFocus();
    formula.getHighlightedPointInfo (highlighted, index, isTension);
    EXPECT_FALSE (highlighted);
}

TEST_F (CurveEditing, GridGlowLightsUnderADraggedPointAndFades)
{
    setGrid (16);
    formula.updateTimeDecays (1000.0);

    setCurve ({ { 0, 0, 0 }, { 0.25, 0.5, 0 }, { 1, 1, 0 } });
    press (0.25f, 0.5f);
    formula.drag (0.3f, 0.6f, false); // snaps to (0.3125, 0.625): line 5 and row 10
    formula.updateTimeDecays (1010.0);
    EXPECT_EQ (formula.columnGlow[5], 1.0f);
    EXPECT_EQ (formula.rowGlow[10], 1.0f);
    formula.unclicked (0.3f, 0.6f);

    formula.updateTimeDecays (1110.0);
    EXPECT_NEAR (formula.columnGlow[5], std::exp (-0.7), 1e-6);
    EXPECT_NEAR (formula.rowGlow[10], std::exp (-0.7), 1e-6);
    EXPECT_EQ (formula.columnGlow[4], 0.0f);

    // A clock stepping back does not brighten anything.
    formula.updateTimeDecays (900.0);
    EXPECT_LE (formula.columnGlow[5], (float) std::exp (-0.7));
}
