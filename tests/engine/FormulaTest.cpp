/*
 * Checks how a Formula evaluates, saves, repairs, shares and samples its curve, a list of points
 * with an x, a y and a tension. Tests give it points through setPoints, setState or resetPoints,
 * which leaves the diagonal from 0 to 1, and mostly read it back through calculatePoint. Passing
 * nullptr there reads the raw curve; passing a ModulatorsState brings in the skew and amount
 * parameters that SkewedCurve attaches. The state tests build juce::var trees or JSON text and
 * expect setState either to repair the input or to refuse it and keep the old curve.
 */
#include <gtest/gtest.h>

#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "engine/Formula.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include <cmath>
#include <limits>

namespace
{
constexpr double nanValue = std::numeric_limits<double>::quiet_NaN();

// Fills x, y and t in that order from each row; a row may be shorter, which leaves keys out, but
// not longer than the three keys. Each DynamicObject is reference counted, so the var wrapped
// round it owns it.
juce::var pointsState (std::initializer_list<std::initializer_list<double>> rows)
{
    juce::Array<juce::var> list;
    for (const auto& row : rows)
    {
        auto* point = new juce::DynamicObject();
        const char* keys[] = { "x", "y", "t" };
        int i = 0;
        for (double v : row)
            point->setProperty (keys[i++], v);
        list.add (juce::var (point));
    }
    auto* state = new juce::DynamicObject();
    state->setProperty ("points", list);
    return juce::var (state);
}

juce::var pointsState (const std::vector<Point>& points)
{
    // The empty braces choose the initializer_list overload, so this is not a call to itself.
    // getArray() below points at the state's own list, which is why adding to it fills the state.
    auto state = pointsState ({});
    for (const auto& p : points)
    {
        auto* point = new juce::DynamicObject();
        point->setProperty ("x", p.x);
        point->setProperty ("y", p.y);
        point->setProperty ("t", p.t);
        state["points"].getArray()->add (juce::var (point));
    }
    return state;
}

bool samePoints (const std::vector<Point>& a, const std::vector<Point>& b)
{
    return a.size() == b.size() && std::equal (a.begin(), a.end(), b.begin(), [] (const Point& p, const Point& q)
    {
        return p.x == q.x && p.y == q.y && p.t == q.t;
    });
}

// A curve with the time warp's skew and amount parameters, as the time-warp graph has them.
struct SkewedCurve : ::testing::Test
{
    SkewedCurve()
    {
        // The formula keeps the addresses of the two parameters. They are declared before it, so
        // they are destroyed after it and the pointers hold for its whole life.
        formula.skewMPF = &skew;
        formula.amountMPF = &amount;
    }

    // Takes normalised values, which the lambdas below map: skew 0.5 becomes 0 and 1 stays 1,
    // while amount passes through unchanged.
    void set (float skewNormalised, float amountNormalised)
    {
        skew.setValueNotifyingHost (skewNormalised);
        amount.setValueNotifyingHost (amountNormalised);
    }

    MPF skew { "Time Warp Skew", 30, 0.5f, [] (float x) { return 2.0f * x - 1.0f; } };
    MPF amount { "Time Warp Amount", 9, 1.0f, [] (float x) { return x; } };
    Formula formula;
    ModulatorsState state;
};

struct Evaluation
{
    const char* what;
    float x;
    float expected;
};
} // namespace

TEST (FormulaEvaluation, DefaultCurveMatchesItsPointsAndWrapsX)
{
    Formula formula;
    // (0, 1, 0), (0.5, 0.8, 1), (1, 1, -0.3)
    const Evaluation cases[] = {
        { "start", 0.0f, 1.0f },
        { "middle point", 0.5f, 0.8f },
        { "x = 1 is the end of the curve, not its start", 1.0f, 1.0f },
        { "tension 1 stays near the start value for most of the segment", 0.25f, 1.0f - 0.2f * (float) ((std::exp (10.0 - 1.0) - std::exp (-1.0)) / (std::exp (19.0) - std::exp (-1.0))) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (formula.calculatePoint (c.x, nullptr), c.expected, 1e-5f) << c.what;

    // x = 0.25 is halfway through the first segment, which bends by the tension of its right-hand
    // point. The fraction covered there is about e^-10, or 0.000045, so the value has dropped by
    // some 0.000009, where a straight line would be at 0.9.
    EXPECT_GT (formula.calculatePoint (0.25f, nullptr), 0.999f);
}

TEST (FormulaEvaluation, XOutsideTheUnitRangeWrapsAndNonFiniteXReadsTheStart)
{
    Formula formula;
    formula.resetPoints();

    const Evaluation cases[] = {
        { "1.25 like 0.25", 1.25f, 0.25f },
        { "-0.25 like 0.75", -0.25f, 0.75f },
        { "2 like 0", 2.0f, 0.0f },
        { "tiny negative wraps to the start, not the end", -1e-9f, 0.0f },
        { "NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { "infinity", std::numeric_limits<float>::infinity(), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (formula.calculatePoint (c.x, nullptr), c.expected, 1e-5f) << c.what;
}

// The wrap skips its library calls where it can; everywhere it must give the bits the two
// fmods give.
TEST (FormulaEvaluation, WrapGivesTheBitsOfTheDoubleFmodForEveryKindOfX)
{
    const auto reference = [] (float x)
    {
        if (! std::isfinite (x))
            return 0.0f;
        if (x == 1.0f)
            return 1.0f;
        // The first fmod keeps the sign, so adding 1 and taking it again moves -0.25 to 0.75. For
        // -1e-9 the double 0.999999999 rounds to 1 as a float, which the next line turns into 0.
        const auto wrapped = (float) std::fmod (std::fmod ((double) x, 1.0) + 1.0, 1.0);
        return wrapped < 1.0f ? wrapped : 0.0f;
    };

    // 2^-29 is where rounding sets in: a float of that size has its last bit at 2^-52, the last
    // bit of 1.0 in a double, so x + 1 is exact from there up to 1 and can lose bits just below.
    std::vector<float> xs { 0.0f, -0.0f, 1.0f, -1.0f, 0x1p-29f, std::nextafter (0x1p-29f, 0.0f), 0x1p-30f, 1e-30f,
                            -1e-30f, std::numeric_limits<float>::denorm_min(), std::nextafter (1.0f, 0.0f),
                            std::nextafter (1.0f, 2.0f), -std::nextafter (1.0f, 0.0f), 1e9f, -1e9f,
                            std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity() };
    // A spread over every binade of both signs.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4099)
    {
        // Bit patterns below 0x7f800000, the pattern of infinity, are the finite floats from 0 up.
        // A stride of 4099 takes about 2046 of the 8388608 values in each binade, and being odd it
        // varies the low bits.
        xs.push_back (std::bit_cast<float> (bits));
        xs.push_back (-std::bit_cast<float> (bits));
    }

    int differing = 0;
    // Compares bits since == would accept -0.0 for 0.0. The first four differences are printed,
    // the rest only counted.
    for (const float x : xs)
        if (std::bit_cast<std::uint32_t> (Formula::wrapUnit (x)) != std::bit_cast<std::uint32_t> (reference (x)) && ++differing < 5)
            ADD_FAILURE() << "x = " << x << ": " << Formula::wrapUnit (x) << " against " << reference (x);
    EXPECT_EQ (differing, 0);
}

TEST (FormulaEvaluation, VerticalJumpTakesTheLeftSideAtItsXAndTheRightSideAfter)
{
    Formula formula;
    ASSERT_TRUE (formula.setPoints ({ { 0.0, 0.2, 0.0 }, { 0.5, 0.2, 0.0 }, { 0.5, 0.9, 0.0 }, { 1.0, 0.9, 0.0 } }));

    EXPECT_FLOAT_EQ (formula.calculatePoint (0.5f, nullptr), 0.2f);
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.5001f, nullptr), 0.9f);
}

TEST (FormulaEvaluation, CurveOfManyPointsFindsItsSegmentIncludingJumps)
{
    // A staircase of 1000 steps: each step a flat run followed by a vertical jump.
    std::vector<Point> stairs;
    constexpr int steps = 1000;
    for (int i = 0; i < steps; ++i)
    {
        const double x0 = (double) i / steps, x1 = (double) (i + 1) / steps, y = (double) i / steps;
        stairs.push_back ({ x0, y, 0.0 });
        stairs.push_back ({ x1, y, 0.0 });
    }
    stairs.push_back ({ 1.0, 1.0, 0.0 });

    Formula formula;
    ASSERT_TRUE (formula.setPoints (stairs));
    for (int i : { 0, 1, 499, 500, 998, 999 })
    {
        // The middle of a step stays clear of both jumps when x is rounded to float. The next step
        // is 0.001 away in height, a thousand times the tolerance.
        const float inside = (float) ((i + 0.5) / steps);
        EXPECT_NEAR (formula.calculatePoint (inside, nullptr), (double) i / steps, 1e-6) << i;
    }
}

TEST (FormulaEvaluation, TinyTensionIsAStraightLine)
{
    Formula formula;
    // With a tension this near 0, both differences in a normalised exponential shrink towards 0
    // and their quotient loses precision, so a plain line is expected instead.
    ASSERT_TRUE (formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 1.0, 1.0, 0.000005 } }));
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.3f, nullptr), 0.3f);
}

TEST_F (SkewedCurve, AmountPullsTheCurveTowardsOneAndSkewWarpsX)
{
    set (0.5f, 0.5f); // skew 0, amount 0.5
    // The amount mapping is 1 - amount * (1 - y): 0.8 becomes 1 - 0.5 * 0.2 = 0.9, and the
    // diagonal's 0.5 below becomes 0.75.
    EXPECT_NEAR (formula.calculatePoint (0.5f, &state), 0.9f, 1e-6f);

    formula.resetPoints();
    EXPECT_NEAR (formula.calculatePoint (0.5f, &state), 0.75f, 1e-6f);

    // Without a state the raw curve: skew and amount are the modulated reads only.
    EXPECT_NEAR (formula.calculatePoint (0.5f, nullptr), 0.5f, 1e-6f);

    // Skew 1: k = 5, x warped by the normalised exponential.
    set (1.0f, 1.0f);
    const double k = 5.0;
    // This comes to about 4.11 / 54.23 = 0.076. On the diagonal with amount 1 the result is the
    // warped x itself.
    const double warped = (std::exp (k * 0.5 - 1.0) - std::exp (-1.0)) / (std::exp (k - 1.0) - std::exp (-1.0));
    EXPECT_NEAR (formula.calculatePoint (0.5f, &state), warped, 1e-5);
    EXPECT_LT (formula.calculatePoint (0.5f, &state), 0.5f);
}

TEST_F (SkewedCurve, PatternStartGetsTheAmountMappingLikeEveryOtherPosition)
{
    // Grains starting exactly on the pattern start used to read the raw first value and jump.
    formula.resetPoints();
    set (0.5f, 0.0f);
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.0f, &state), 1.0f);
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.0001f, &state), 1.0f);

    set (0.5f, 0.5f);
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.0f, &state), 0.5f);
    EXPECT_NEAR (formula.calculatePoint (0.0001f, &state), 0.5f, 1e-4f);
}

TEST_F (SkewedCurve, SkewBelowTheThresholdLeavesXUnwarped)
{
    formula.resetPoints();
    // Scaled skew 2e-5 times 0.25 is 5e-6, below 0.00001.
    set (0.5f + 1e-5f, 1.0f);
    EXPECT_NEAR (formula.calculatePoint (0.3f, &state), 0.3f, 1e-6f);
}

TEST (FormulaDerivative, SlopeOfALineAndNeverPastTheEnd)
{
    Formula formula;
    formula.resetPoints();
    EXPECT_NEAR (formula.calculateDerivativePoint (0.5f, nullptr), 1.0f, 0.01f);

    // Flat first half, a steep end: at x = 1 the step ends on the curve's end, never wrapping
    // round to its start (which would read a slope of -10000).
    ASSERT_TRUE (formula.setPoints ({ { 0.0, 0.0, 0.0 }, { 0.5, 0.0, 0.0 }, { 1.0, 1.0, 0.0 } }));
    // A slope of -10000 is a fall of 1 over 0.0001, so the first two x lie less than one such step
    // from the end. The expected 2 is a rise of 1 over the half width 0.5.
    for (float x : { 1.0f, 0.99995f, 0.9999f })
        EXPECT_NEAR (formula.calculateDerivativePoint (x, nullptr), 2.0f, 0.05f) << x;
    EXPECT_NEAR (formula.calculateDerivativePoint (0.25f, nullptr), 0.0f, 1e-3f);
}

TEST (FormulaState, JsonRoundTripKeepsTheCurveToFloatPrecisionAndTellsNoListener)
{
    struct CountingListener : FormulaInteractionListener
    {
        void gestureStart() override { ++starts; }
        void gestureEnd() override { ++ends; }
        int starts = 0, ends = 0;
    } listener;

    Formula source;
    const auto text = juce::JSON::toString (source.getState(), true);
    EXPECT_EQ (text, R"({"points": [{"x": 0.0, "y": 1.0, "t": 0.0}, {"x": 0.5, "y": 0.8, "t": 1.0}, {"x": 1.0, "y": 1.0, "t": -0.3}]})");

    Formula copy;
    // A new Formula starts with the same curve as source, so without the reset a setState that did
    // nothing would pass.
    copy.resetPoints();
    copy.addListener (&listener);
    ASSERT_TRUE (copy.setState (juce::JSON::parse (text)));

    const auto points = copy.getPrimaryPoints();
    ASSERT_EQ (points.size(), 3u);
    // Loaded values pass through float: 0.8 comes back as 0.8f widened, not as the double 0.8.
    EXPECT_EQ (points[1].y, (double) 0.8f);
    EXPECT_EQ (points[2].t, (double) -0.3f);
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
        EXPECT_NEAR (copy.calculatePoint (x, nullptr), source.calculatePoint (x, nullptr), 1e-6f);
    EXPECT_EQ (listener.starts + listener.ends, 0);

    // Unlike setState, this call counts as a gesture and must send exactly one start and one end.
    ASSERT_TRUE (copy.setPointsNotifyingUndoManager ({ { 0.0, 0.0, 0.0 }, { 1.0, 0.5, 0.0 } }));
    EXPECT_EQ (listener.starts, 1);
    EXPECT_EQ (listener.ends, 1);
}

TEST (FormulaState, StateOfAReloadedCurveIsTheStateThatWasSaved)
{
    const auto text = [] (const Formula& f) { return juce::JSON::toString (f.getState(), true); };

    // Values such as 1/3 and 0.123456789 have no exact float. Since loading rounds to float, a
    // save that kept more digits than that would change after one reload.
    const std::vector<std::vector<Point>> curves {
        { { 0.0, 1.0 / 3.0, 0.0 }, { 0.1, 0.7, 0.123456789 }, { 1.0 / 24.0 + 0.5, 2.0 / 3.0, -0.3 }, { 1.0, 0.2, 0.987654321 } },
        { { 0.0, 1.0e-9, -1.0e-7 }, { 1.0, 0.999999999, 0.0 } },
    };

    for (const auto& points : curves)
    {
        Formula source;
        ASSERT_TRUE (source.setPoints (points));
        const auto saved = text (source);

        Formula reloaded;
        ASSERT_TRUE (reloaded.setState (juce::JSON::parse (saved)));
        EXPECT_EQ (text (reloaded), saved);
        for (float x = 0.0f; x <= 1.0f; x += 0.01f)
            EXPECT_NEAR (reloaded.calculatePoint (x, nullptr), source.calculatePoint (x, nullptr), 1e-6f);
    }
}

TEST (FormulaState, StatesFromFilesAreRepaired)
{
    struct Repair
    {
        const char* what;
        juce::var state;
        std::vector<Point> expected;
    };

    // Moving the ends changes only their x: points at 0.2 and 0.7 go to 0 and 1 while their
    // heights 0.3 and 0.6 stay.
    const Repair cases[] = {
        { "unsorted points are sorted by x", pointsState ({ { 1, 1, 0 }, { 0, 0, 0 }, { 0.5, 0.25, 0 } }),
          { { 0, 0, 0 }, { 0.5, 0.25, 0 }, { 1, 1, 0 } } },
        { "x, y and tension are clamped", pointsState ({ { -0.5, 2, 0 }, { 0.5, -1, 5 }, { 3, 0.5, -7 } }),
          { { 0, 1, 0 }, { 0.5, 0, 1 }, { 1, 0.5, -1 } } },
        { "ends are moved to 0 and 1", pointsState ({ { 0.2, 0.3, 0 }, { 0.7, 0.6, 0 } }),
          { { 0, 0.3, 0 }, { 1, 0.6, 0 } } },
        { "points that are not numbers are dropped", pointsState ({ { 0, 0, 0 }, { nanValue, 0.5, 0 }, { 1, 1, 0 } }),
          { { 0, 0, 0 }, { 1, 1, 0 } } },
        { "missing keys read as 0", juce::JSON::parse (R"({"points": [{"y": 0.5}, {"x": 1, "y": 1}]})"),
          { { 0, 0.5, 0 }, { 1, 1, 0 } } },
    };

    for (const auto& c : cases)
    {
        Formula formula;
        ASSERT_TRUE (formula.setState (c.state)) << c.what;
        const auto points = formula.getPrimaryPoints();
        ASSERT_EQ (points.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR (points[i].x, c.expected[i].x, 1e-6) << c.what << " point " << i;
            EXPECT_NEAR (points[i].y, c.expected[i].y, 1e-6) << c.what << " point " << i;
            EXPECT_NEAR (points[i].t, c.expected[i].t, 1e-6) << c.what << " point " << i;
        }
    }
}

TEST (FormulaState, StatesThatCannotBeRepairedAreRefusedAndTheCurveKept)
{
    // A curve needs two points. In the one finite point case the NaN row does not count, which
    // leaves one and so a refusal.
    const std::pair<const char*, juce::var> cases[] = {
        { "no points property", juce::JSON::parse (R"({"pts": []})") },
        { "points is not an array", juce::JSON::parse (R"({"points": 3})") },
        { "empty list", juce::JSON::parse (R"({"points": []})") },
        { "one point", pointsState ({ { 0.5, 0.5, 0 } }) },
        { "one finite point", pointsState ({ { 0, 0, 0 }, { 1, nanValue, 0 } }) },
        { "not an object", juce::var ("points") },
        { "void", juce::var() },
        { "more points than any editor makes", pointsState (std::vector<Point> (Formula::maxPoints + 1, Point { 0.5, 0.5, 0 })) },
    };

    for (const auto& [what, state] : cases)
    {
        Formula formula;
        const auto before = juce::JSON::toString (formula.getState());
        EXPECT_FALSE (formula.setState (state)) << what;
        EXPECT_EQ (juce::JSON::toString (formula.getState()), before) << what;
        EXPECT_FLOAT_EQ (formula.calculatePoint (0.5f, nullptr), 0.8f) << what;
    }

    Formula formula;
    EXPECT_FALSE (formula.setPoints ({ { 0, 0, 0 } }));
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.5f, nullptr), 0.8f);
}

TEST (FormulaState, LongestCurveAStateMayHoldIsTaken)
{
    // All points share x = 0.5, so the full count coming back also shows that duplicates are not
    // merged. The limit itself is still accepted.
    std::vector<Point> points (Formula::maxPoints, Point { 0.5, 0.25, 0 });
    Formula formula;
    EXPECT_TRUE (formula.setState (pointsState (points)));
    EXPECT_EQ (formula.getPrimaryPoints().size(), Formula::maxPoints);
}

TEST (FormulaSnapshot, AHeldSnapshotOutlivesLaterEditsAndIsFreedOnceReleasedAndRetired)
{
    RetiredSnapshots retired;
    Formula formula;
    formula.setRetiredSnapshots (&retired);
    const std::vector<Point> first { { 0, 0.1, 0 }, { 1, 0.9, 0 } };
    const std::vector<Point> second { { 0, 0.7, 0 }, { 0.5, 0.2, 0.4 }, { 1, 0.3, 0 } };

    ASSERT_TRUE (formula.setPoints (first));
    auto held = formula.getPointsSnapshot();
    // Watches the first list without keeping it alive, so it expires when the last shared
    // reference goes.
    const std::weak_ptr<const std::vector<Point>> watch = held;

    // A paint in progress keeps its list whole while the curve is replaced and edited.
    ASSERT_TRUE (formula.setPoints (second));
    // second has its middle point at (0.5, 0.2), so the gesture starts on a point and ends at
    // height 0.6; held must show neither the replacement nor the edit.
    formula.click (0.5f, 0.2f, false);
    formula.drag (0.5f, 0.6f, false);
    formula.unclicked (0.5f, 0.6f);
    retired.collect();
    ASSERT_EQ (held->size(), first.size());
    EXPECT_DOUBLE_EQ ((*held)[1].y, 0.9);

    // The next read sees what the audio thread sees.
    const auto latest = formula.getPointsSnapshot();
    EXPECT_TRUE (samePoints (*latest, formula.getPrimaryPoints()));
    EXPECT_FLOAT_EQ (formula.calculatePoint (0.5f, nullptr), (float) (*latest)[1].y);

    // Released by the reader and no longer reachable by the audio thread: gone.
    held.reset();
    retired.collect();
    EXPECT_TRUE (watch.expired());
}

TEST (FormulaDrawing, SampleCountsPerSegmentWidth)
{
    Formula formula;
    formula.resetPoints();

    auto line = formula.smartSampleFormula (400, false);
    // One segment of the full width gives 400 samples, plus the curve's first point.
    ASSERT_EQ (line.size(), 401u);
    EXPECT_EQ (line.front().x, 0.0);
    EXPECT_NEAR (line.back().x, 1.0, 1e-5);
    EXPECT_NEAR (line.back().y, 1.0, 1e-5);

    // A first segment 0.01 wide gets 5 samples (4 is below 6), one 0.015 wide gets 6.
    for (const auto& [width, samples] : { std::pair { 0.01, 5 }, std::pair { 0.015, 6 } })
    {
        ASSERT_TRUE (formula.setPoints ({ { 0, 0, 0 }, { width, 0.1, 0 }, { 1, 1, 0 } }));
        line = formula.smartSampleFormula (400, false);
        int inFirstSegment = 0;
        // Starts at 1 because the curve's first point is not counted as a sample of the segment.
        // The 1e-6 allows for float rounding of the sample that ends it.
        for (size_t i = 1; i < line.size(); ++i)
            inFirstSegment += line[i].x <= width + 1e-6 ? 1 : 0;
        EXPECT_EQ (inFirstSegment, samples) << width;
    }

    ASSERT_TRUE (formula.setPoints ({ { 0, 0, 0 }, { 0.01, 0.1, 0 }, { 1, 1, 0 } }));
    const auto handles = formula.getTensionPoints();
    ASSERT_EQ (handles.size(), 2u);
    // Three points make two segments with one handle each. The first handle lies halfway along x
    // and on the curve, where tension 0 gives half of 0.1.
    EXPECT_NEAR (handles[0].x, 0.005, 1e-6);
    EXPECT_NEAR (handles[0].y, 0.05, 1e-6);
}
