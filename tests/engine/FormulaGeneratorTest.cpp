/*
 * Checks the curves a FormulaGenerator draws at random, from whole curves down to the helpers that
 * pick widths, shape stairs, lower segments and thin points. Where chance is involved, a test
 * seeds std::rand, builds a generator and repeats the call many times, then checks a rule on each
 * result or the share of each outcome. The global std::rand is shared by all tests, so those that
 * depend on chance set their own seed. Helpers that edit a list in place get a fresh list per
 * call.
 */
#include <gtest/gtest.h>

#include "engine/FormulaGenerator.h"
#include "tests/support/CurveInvariants.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace
{
std::vector<Point> levels (std::initializer_list<double> ys)
{
    std::vector<Point> points;
    double x = 0.0;
    for (double y : ys)
        points.push_back ({ x++, y, 0.0 });
    return points;
}

std::vector<double> ysOf (const std::vector<Point>& points)
{
    std::vector<double> ys;
    for (const auto& p : points)
        ys.push_back (p.y);
    return ys;
}

struct EntryPoint
{
    const char* name;
    std::function<std::vector<Point> (FormulaGenerator&, int)> call;
};
} // namespace

TEST (FormulaGenerator, EveryEntryPointOnEveryGridGivesACompleteCurveOverManyDraws)
{
    std::srand (7);
    FormulaGenerator generator;

    const EntryPoint entryPoints[] = {
        { "generate", [] (FormulaGenerator& g, int grid) { return g.generate (grid); } },
        { "generateSteppy", [] (FormulaGenerator& g, int grid) { return g.generateSteppy (grid); } },
        { "generateWiggly", [] (FormulaGenerator& g, int grid) { return g.generateWiggly (grid); } },
    };
    // The grids of "Graph Quantization", then counts no table knows: those draw on 16 cells
    // instead of failing to fill the range.
    const int grids[] = { 0, 16, 24, 32, 48, 64, 17, 1, -16, 1000 };

    // 3 entry points times 10 grids times 1500 draws make 45000 curves from one generator, so
    // whatever it carries from call to call is exercised too.
    for (const auto& entry : entryPoints)
        for (int grid : grids)
            for (int n = 0; n < 1500; ++n)
                ASSERT_TRUE (isCompleteCurve (entry.call (generator, grid))) << entry.name << " on grid " << grid << ", draw " << n;
}

TEST (FormulaGenerator, WidthsComeFromTheGridTableAndFitWhatIsLeft)
{
    std::srand (3);
    FormulaGenerator generator;

    const std::map<int, std::set<int>> tables {
        { 16, { 2, 4, 8 } }, { 24, { 3, 6, 12 } }, { 32, { 4, 8, 16 } }, { 48, { 3, 6, 12, 24 } }, { 64, { 4, 8, 16, 32 } },
    };
    for (const auto& [grid, widths] : tables)
    {
        // Starts at the smallest width, below which no entry would fit, and grows by it up to the
        // full grid: 2, 4, 6 and so on to 16 for the 16 grid.
        for (int cellsLeft = *widths.begin(); cellsLeft <= grid; cellsLeft += *widths.begin())
        {
            for (int n = 0; n < 200; ++n)
            {
                const int w = generator.getRandomWidth (grid, cellsLeft);
                ASSERT_TRUE (widths.count (w)) << "grid " << grid << " gave " << w;
                ASSERT_LE (w, cellsLeft);
            }
        }
    }

    // A count no table knows uses the 16 grid's table instead of an empty one.
    for (int n = 0; n < 200; ++n)
        ASSERT_TRUE (tables.at (16).count (generator.getRandomWidth (20, 16)));

    for (int n = 0; n < 200; ++n)
        ASSERT_EQ (generator.getRandomWidth (16, 2), 2);
}

TEST (FormulaGenerator, WidthPickHalvesTheWeightOfTheTableEnds)
{
    std::srand (5);
    FormulaGenerator generator;

    // Table 2, 4, 4, 8, 8: chances 0.125, 0.5 and 0.375.
    constexpr int draws = 40000;
    std::map<int, int> counts;
    for (int n = 0; n < draws; ++n)
        ++counts[generator.getRandomWidth (16, 16)];

    // Halving the first and last of 2, 4, 4, 8, 8 gives weights 0.5, 1, 1, 1, 0.5, which add up to
    // 4: 2 gets 0.5 / 4, 4 gets 2 / 4 and 8 gets 1.5 / 4. Over 40000 draws the standard deviation
    // of a share is at most 0.0025, so 0.01 leaves room for four of them.
    EXPECT_NEAR (counts[2] / (double) draws, 0.125, 0.01);
    EXPECT_NEAR (counts[4] / (double) draws, 0.5, 0.01);
    EXPECT_NEAR (counts[8] / (double) draws, 0.375, 0.01);
}

TEST (FormulaGenerator, StairStepsDependOnWhetherTheTopIsAMultipleOfThree)
{
    std::srand (13);
    FormulaGenerator generator;

    // allowed is tested on each draw, mustAppear on the steps gathered over all draws, so a step
    // that is never chosen fails as well as a wrong one.
    struct Case { double top, width; std::set<double> allowed, mustAppear; };
    // No step is larger than the width, which is why 64 over 4 stops at 4 and 48 over 3 stops at
    // 3.
    const Case cases[] = {
        { 16.0, 8.0, { 1, 2, 4, 8 }, { 1, 2, 4, 8 } },
        { 64.0, 4.0, { 1, 2, 4 }, { 1, 2, 4 } },
        { 24.0, 12.0, { 1, 3, 6 }, { 1, 3, 6 } },
        { 48.0, 3.0, { 1, 3 }, { 1, 3 } },
    };

    for (const auto& c : cases)
    {
        std::set<double> seen;
        for (int n = 0; n < 400; ++n)
        {
            const auto stairs = generator.shapeStairs (c.top, c.width);
            ASSERT_EQ (stairs.front().x, 0.0);
            ASSERT_EQ (stairs.front().y, c.top);
            ASSERT_EQ (stairs.back().x, c.width);

            // Flat steps of one size, each falling by that size at its right edge.
            const double step = stairs[1].x;
            // The first point sits at x = 0 and the first run is flat, so the second point's x is
            // the step itself.
            ASSERT_TRUE (c.allowed.count (step)) << "step " << step << " on top " << c.top;
            for (size_t i = 1; i < stairs.size(); ++i)
            {
                // Odd points end a flat run and even points end a drop. Top 16 with step 4 begins
                // (0, 16), (4, 16), (4, 12), (8, 12). Whole numbers this small are exact in a
                // double, so plain equality holds.
                if (i % 2 == 1)
                {
                    ASSERT_EQ (stairs[i].x - stairs[i - 1].x, step);
                    ASSERT_EQ (stairs[i].y, stairs[i - 1].y);
                }
                else
                {
                    ASSERT_EQ (stairs[i].x, stairs[i - 1].x);
                    ASSERT_EQ (stairs[i - 1].y - stairs[i].y, step);
                }
            }
            seen.insert (step);
        }
        EXPECT_EQ (seen, c.mustAppear) << "top " << c.top;
    }
}

TEST (FormulaGenerator, GrowingStairsFallBackToTheDiagonalAtEveryEdge)
{
    std::srand (17);
    FormulaGenerator generator;

    for (int n = 0; n < 500; ++n)
    {
        const auto stairs = generator.shapeGrowingStairs (16.0, 8.0);
        ASSERT_GE (stairs.size(), 2u);
        ASSERT_EQ (stairs.front().x, 0.0);
        ASSERT_EQ (stairs.back().x, 8.0);
        ASSERT_LE (stairs.size(), 10u); // at most five steps

        for (size_t i = 1; i < stairs.size(); ++i)
        {
            ASSERT_GE (stairs[i].x, stairs[i - 1].x);
            // Every point lies on or above the diagonal y = 16 - x, and the steps are flat.
            ASSERT_GE (stairs[i].y, 16.0 - stairs[i].x - 1e-9);
            // An odd point keeps the height before it, an even one falls straight to the diagonal:
            // a first step 3 wide goes (0, 16), (3, 16), (3, 13).
            if (i % 2 == 1)
                ASSERT_EQ (stairs[i].y, stairs[i - 1].y);
            else
                ASSERT_NEAR (stairs[i].y, 16.0 - stairs[i].x, 1e-9);
        }
    }
}

TEST (FormulaGenerator, LoweredSegmentsMostLikelyJoinTheCurveSoFar)
{
    std::srand (19);
    FormulaGenerator generator;

    // The curve so far ends at 12; a hold at 16 lowered by 4 joins it. Candidates
    // 2, 4, 4, 8 and six 4s: 4 with chance 15/18, 8 with 2/18, 2 with 1/18.
    const std::vector<Point> result { { 0.0, 16.0, 0.0 }, { 4.0, 12.0, 0.0 } };
    constexpr int draws = 60000;
    std::map<double, int> drops;

    for (int n = 0; n < draws; ++n)
    {
        std::vector<Point> segment { { 4.0, 16.0, 0.0 }, { 8.0, 16.0, 0.0 } };
        generator.randomYTranslation (result, segment, 16);
        ASSERT_EQ (segment[0].y, segment[1].y);
        ++drops[16.0 - segment[0].y];
    }

    EXPECT_NEAR (drops[0.0] / (double) draws, 0.67, 0.01);
    const double lowered = draws - drops[0.0];
    // With the first and last of the ten candidates at half weight the total is 9: 2 has 0.5, 8
    // has 1 and 4 has 2 + 5.5 = 7.5, which gives 1/18, 2/18 and 15/18.
    EXPECT_NEAR (drops[4.0] / lowered, 15.0 / 18.0, 0.015);
    EXPECT_NEAR (drops[8.0] / lowered, 2.0 / 18.0, 0.01);
    EXPECT_NEAR (drops[2.0] / lowered, 1.0 / 18.0, 0.01);
    // Reading a missing key through drops[] inserts it, so by now 0, 2, 4 and 8 are all present; a
    // size of 4 proves that no other drop occurred.
    EXPECT_EQ (drops.size(), 4u);

    // A segment with little room is never pushed below 0.
    for (int n = 0; n < 2000; ++n)
    {
        std::vector<Point> segment { { 0.0, 3.0, 0.0 }, { 2.0, 3.0, 0.0 } };
        generator.randomYTranslation (result, segment, 16);
        ASSERT_GE (segment[0].y, 0.0);
    }
}

TEST (FormulaGenerator, CleaningKeepsOnlyTheEndsOfEachFlatRun)
{
    FormulaGenerator generator;

    struct Case { std::vector<Point> in; std::vector<double> expected; };
    const Case cases[] = {
        { levels ({ 5, 5, 5, 2, 7, 7, 7, 7 }), { 5, 5, 2, 7, 7 } },
        { levels ({ 3, 3 }), { 3, 3 } },
        { levels ({ 1, 1, 1 }), { 1, 1 } },
        { levels ({ 1, 2, 3 }), { 1, 2, 3 } },
    };
    // Copied by value because cases is const and cleanPoints edits its argument.
    for (auto c : cases)
    {
        generator.cleanPoints (c.in);
        EXPECT_EQ (ysOf (c.in), c.expected);
        // Heights alone cannot tell which of several equal points was kept; x = 0 shows that the
        // first one was.
        EXPECT_EQ (c.in.front().x, 0.0);
    }
}

TEST (FormulaGenerator, ThinningNeverErasesTheFirstOrTheLastTwoPoints)
{
    std::srand (23);
    FormulaGenerator generator;

    // Amount 20 makes every draw succeed: all examinable points go.
    auto points = levels ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 });
    generator.perturb (points, 20.0f);
    // Guards the size() - 2 below, which would wrap round on a list of fewer than two points.
    ASSERT_GE (points.size(), 3u);
    EXPECT_EQ (points.front().y, 0.0);
    EXPECT_EQ (points[points.size() - 2].y, 8.0);
    EXPECT_EQ (points.back().y, 9.0);
    // Each erasure skips the point that slid into place: 1, 3, 5, 7 go.
    EXPECT_EQ (ysOf (points), (std::vector<double> { 0, 2, 4, 6, 8, 9 }));

    // Three points or fewer are left alone.
    auto three = levels ({ 0, 1, 2 });
    generator.perturb (three, 20.0f);
    EXPECT_EQ (ysOf (three), (std::vector<double> { 0, 1, 2 }));
}

TEST (FormulaGenerator, FreeWalkStartsAtZeroEndsAtOneAndKeepsInnerPointsBeforeTheEnd)
{
    std::srand (29);
    FormulaGenerator generator;

    for (int n = 0; n < 3000; ++n)
    {
        const auto walk = generator.generateFree();
        ASSERT_TRUE (isCompleteCurve (walk));
        // Leaves out the last point, which sits at the end of the curve. 0.95f widened to double
        // is slightly under 0.95, so the bound is the float's own value.
        for (size_t i = 0; i + 1 < walk.size(); ++i)
            ASSERT_LE (walk[i].x, (double) 0.95f);
    }
}
