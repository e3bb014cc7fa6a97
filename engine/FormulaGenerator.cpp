/*
 * Builds random curves as point lists, either by laying small shapes side by side on a grid of
 * cells or by a random walk along x. The grid path works in cell units: it picks a width that fits
 * the cells left, draws a shape from the top level, shifts it to its offset, perhaps lowers it and
 * appends it. Only the complete list is thinned, bent, cleaned and then scaled to the unit range,
 * so those steps still see levels in cells. The public entry points differ in their shape list,
 * their perturb amount and the odds of taking the free walk. Nothing carries over between calls
 * except the shape lists and the process-wide state of std::rand.
 */
#include "engine/FormulaGenerator.h"
#include "core/VeskUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Segment widths in cells; repeated entries weight the pick. Each table's smallest width
// divides every other width and its grid, so the segments always fill the grid exactly.
const std::vector<int>& widthTable (int grid)
{
    static const std::vector<int> w16 { 2, 4, 4, 8, 8 }, w24 { 3, 6, 12 }, w32 { 4, 8, 16 },
                                  w48 { 3, 6, 12, 24 }, w64 { 4, 8, 16, 32 };
    switch (grid)
    {
        case 24: return w24;
        case 32: return w32;
        case 48: return w48;
        case 64: return w64;
        default: return w16;
    }
}

// How far a segment may be lowered, in cells.
const std::vector<int>& dropTable (int grid)
{
    // The default serves 48 and 64 here, while widthTable falls back to 16, so callers pass a
    // count that has been through supportedGrid.
    static const std::vector<int> d16 { 2, 4, 4, 8 }, d24 { 3, 6, 6, 6, 12 }, d32 { 2, 4, 8, 8, 8, 8, 16 },
                                  dLarge { 6, 12, 12, 24 };
    switch (grid)
    {
        case 16: return d16;
        case 24: return d24;
        case 32: return d32;
        default: return dLarge;
    }
}

// The thresholds are single-precision constants compared against double draws.
constexpr double chance (float p) noexcept { return (double) p; }
} // namespace

FormulaGenerator::FormulaGenerator()
{
    // Each bound shape keeps this pointer, so the lists belong to the object that built them and
    // must not be called after it is gone.
    const auto bind = [this] (std::vector<Point> (FormulaGenerator::*shape) (double, double)) -> Shape
    {
        return [this, shape] (double a, double w) { return (this->*shape) (a, w); };
    };

    const auto ramp = bind (&FormulaGenerator::shapeRamp);
    const auto halfRamp = bind (&FormulaGenerator::shapeHalfRamp);
    const auto hold = bind (&FormulaGenerator::shapeHold);
    const auto dip = bind (&FormulaGenerator::shapeDip);
    const auto stairs = bind (&FormulaGenerator::shapeStairs);
    const auto growingStairs = bind (&FormulaGenerator::shapeGrowingStairs);

    allShapes = { ramp, halfRamp, hold, dip, stairs, growingStairs };
    // Repeats and position both set the odds, because pickIndex halves the two end entries: stairs
    // come up 60% of the time, holds 20%, half ramps 15% and growing stairs 5%.
    steppyShapes = { halfRamp, stairs, stairs, stairs, hold, halfRamp, stairs, stairs, stairs, hold, growingStairs };
    wigglyShapes = { halfRamp, dip, dip, ramp };
}

FormulaGenerator::~FormulaGenerator() = default;

double FormulaGenerator::draw()
{
    return (double) std::rand() / 2147483647.0;
}

size_t FormulaGenerator::pickIndex (size_t n)
{
    if (n == 0)
        return 0;
    // With the five widths of grid 16 (2, 4, 4, 8, 8) the indices weigh 1/8, 1/4, 1/4, 1/4, 1/8,
    // so width 2 has a chance of 1/8, 4 of 1/2 and 8 of 3/8.
    const auto index = (size_t) std::round ((double) (n - 1) * draw());
    return std::min (index, n - 1);
}

int FormulaGenerator::supportedGrid (int grid) noexcept
{
    switch (grid)
    {
        case 16: case 24: case 32: case 48: case 64: return grid;
        default: return 16;
    }
}

std::vector<Point> FormulaGenerator::generate (int grid)
{
    if (grid != 0)
        return generateQuantized (grid, allShapes, 1.0f);

    if (draw() <= chance (0.38f))
        return generateQuantized (16, allShapes, 1.0f);

    return generateFree();
}

std::vector<Point> FormulaGenerator::generateSteppy (int grid)
{
    // An amount of 0.05 gives each perturb draw a chance of 0.25%, against 5% for an amount of 1,
    // so the steps mostly stay intact.
    return generateQuantized (grid == 0 ? 16 : grid, steppyShapes, 0.05f);
}

std::vector<Point> FormulaGenerator::generateWiggly (int grid)
{
    if (grid == 0 || draw() <= chance (0.65f))
        return generateFree();

    return generateQuantized (grid, wigglyShapes, 1.0f);
}

std::vector<Point> FormulaGenerator::generateQuantized (int grid, const std::vector<Shape>& shapes, float perturbAmount)
{
    // A grid the tables do not know would find no width that fits and never fill the range.
    const int g = supportedGrid (grid);

    std::vector<Point> result;
    int cellsLeft = g;
    int offset = 0;

    while (cellsLeft > 0)
    {
        const int w = getRandomWidth (g, cellsLeft);
        const auto shapeIndex = pickIndex (shapes.size());

        // Each shape starts at level g, the top of the range, and only randomYTranslation brings
        // it lower. An empty shape list gives holds.
        auto segment = shapes.empty() ? shapeHold ((double) g, (double) w)
                                      : shapes[shapeIndex] ((double) g, (double) w);
        for (auto& p : segment)
            p.x += (double) offset;

        randomYTranslation (result, segment, g);
        result.insert (result.end(), segment.begin(), segment.end());

        offset += w;
        cellsLeft -= w;
    }

    perturb (result, perturbAmount);
    // Cleaning comes after thinning and also merges across segments: two holds (0,16) (4,16) and
    // (4,16) (8,16) become (0,16) (8,16).
    cleanPoints (result);

    const double scale = 1.0 / (double) g;
    for (auto& p : result)
    {
        // The last x is g cells, and g times 1/g rounds to exactly 1 for every supported grid.
        p.x *= scale;
        p.y = std::clamp (p.y * scale, 0.0, 1.0);
    }

    return result;
}

int FormulaGenerator::getRandomWidth (int grid, int cellsLeft)
{
    const auto fitting = VeskUtils::filter (widthTable (supportedGrid (grid)), [cellsLeft] (int w) { return w <= cellsLeft; });

    // Only a caller outside the generator can leave less than the smallest width; filling
    // the rest exactly keeps the curve ending at 1.
    if (fitting.empty())
        return std::max (1, cellsLeft);

    return fitting[pickIndex (fitting.size())];
}

void FormulaGenerator::randomYTranslation (const std::vector<Point>& result, std::vector<Point>& segment, int grid)
{
    if (draw() <= chance (0.67f) || segment.empty())
        return;

    double lowest = segment.front().y;
    for (const auto& p : segment)
        lowest = std::min (lowest, p.y);
    // Rounding down keeps the largest allowed drop within the lowest level: 12.5 allows 12, so no
    // point goes below 0.
    const int m = (int) lowest;

    // Six copies of the shift that joins the segment to the end of the curve make a joined
    // curve the likely choice.
    const int join = result.empty() ? 0 : (int) (segment.front().y - result.back().y);

    auto candidates = dropTable (grid);
    candidates.insert (candidates.end(), 6, join);

    // On grid 16, a ramp from 16 to 12 after a curve ending at 8 has a join of 8 and a limit of
    // 12, so all ten candidates fit and about 72% of picks drop it by 8. After a curve ending at 2
    // the join of 14 is left out.
    const auto fitting = VeskUtils::filter (candidates, [m] (int c) { return c >= 0 && c <= m; });
    if (fitting.empty())
        return;

    const double drop = (double) fitting[pickIndex (fitting.size())];
    for (auto& p : segment)
        p.y -= drop;
}

void FormulaGenerator::perturb (std::vector<Point>& points, float amount)
{
    if (points.size() <= 3)
        return;

    const auto p = (double) (float) ((double) amount * 0.05);

    // The index moves on after an erasure too, so the point that slid into place is skipped.
    for (size_t i = 1; i + 2 < points.size(); ++i)
        if (draw() <= p)
            points.erase (points.begin() + (std::ptrdiff_t) i);

    if (points.size() <= 3)
        return;

    // The first point and the last two are never touched here or in the thinning above, which
    // keeps both ends of the curve in place. The tension goes on the point that ends the segment.
    for (size_t j = 1; j + 2 < points.size(); ++j)
    {
        const auto& previous = points[j - 1];
        auto& point = points[j];

        // Flat and vertical segments have no bend to show.
        if (point.y == previous.y || point.x == previous.x)
            continue;

        if (draw() <= p)
            point.t = 2.0 * draw() - 1.0;
    }
}

void FormulaGenerator::cleanPoints (std::vector<Point>& points)
{
    std::vector<bool> redundant (points.size(), false);

    size_t runStart = 0;
    // The index runs one past the end so that the last run is closed too. With levels 16, 16, 16,
    // 8 only index 1 is marked.
    for (size_t i = 1; i <= points.size(); ++i)
    {
        if (i < points.size() && points[i].y == points[runStart].y)
            continue;

        for (size_t k = runStart + 1; k + 1 < i; ++k)
            redundant[k] = true;
        runStart = i;
    }

    size_t kept = 0;
    for (size_t i = 0; i < points.size(); ++i)
        if (! redundant[i])
            points[kept++] = points[i];
    points.resize (kept);
}

std::vector<Point> FormulaGenerator::generateFree()
{
    float y = 1.0f;
    if (draw() <= chance (0.08f))
        y = 1.0f - (float) draw();

    float x = 0.0f;
    std::vector<Point> result;

    while (x <= 0.95f)
    {
        result.push_back ({ (double) x, (double) y, 2.0 * draw() - 1.0 });

        const double r1 = draw();
        const double r2 = draw();
        // The square root favours long steps: a draw of 0.25 moves x by 0.35. The loop stops above
        // 0.95, leaving room for the closing point at 1.
        x = (float) ((double) x + std::sqrt (r1) * (double) 0.7f);

        // Rising through the first half, falling through the second.
        double dy = std::pow (r2, (double) 1.4f) - (double) 0.06f;
        if (x >= 0.5f)
            dy = -dy;
        // From level 1 a rise is cut off at 1, so the curve often stays at the top until x reaches
        // 0.5. A second draw of 0.5 then lowers it by about 0.32.
        y = std::clamp ((float) ((double) y + dy), 0.0f, 1.0f);
    }

    const float endLevel = draw() <= chance (0.92f) ? 1.0f : (float) draw();
    result.push_back ({ 1.0, (double) endLevel, 2.0 * draw() - 1.0 });
    return result;
}

std::vector<Point> FormulaGenerator::shapeRamp (double a, double w)
{
    return { { 0.0, a, 0.0 }, { w, a - w, 0.0 } };
}

std::vector<Point> FormulaGenerator::shapeHalfRamp (double a, double w)
{
    return { { 0.0, a, 0.0 }, { w, a - w / 2.0, 0.0 } };
}

std::vector<Point> FormulaGenerator::shapeHold (double a, double w)
{
    return { { 0.0, a, 0.0 }, { w, a, 0.0 } };
}

std::vector<Point> FormulaGenerator::shapeDip (double a, double w)
{
    double t1 = 0.0, t2 = 0.0;
    if (draw() <= 0.5)
    {
        t1 = 2.0 * draw() - 1.0;
        t2 = 2.0 * draw() - 1.0;
    }
    return { { 0.0, a, 0.0 }, { w / 2.0, a - w / 2.0, t1 }, { w, a, t2 } };
}

std::vector<Point> FormulaGenerator::shapeStairs (double a, double w)
{
    const auto n = (long) std::round (a);
    const std::vector<int> sizes = n % 3 != 0 ? std::vector<int> { 1, 2, 4, 8 } : std::vector<int> { 1, 3, 6 };
    const auto cells = (long) std::round (w);
    // The step must divide the width, or the last tread would overshoot w and overlap the next
    // segment.
    const auto fitting = VeskUtils::filter (sizes, [w, cells] (int s) { return (double) s <= w && cells % s == 0; });

    // Narrower than one cell: no step fits.
    if (fitting.empty())
        return shapeHold (a, w);

    const auto s = (double) fitting[pickIndex (fitting.size())];
    const auto top = (double) (int) a;

    std::vector<Point> points { { 0.0, top, 0.0 } };
    double x = 0.0, y = top;
    // Ends on a tread, without a final drop: a = 16, w = 4, s = 2 gives (0,16) (2,16) (2,14)
    // (4,14). A step as wide as w gives a plain hold.
    for (;;)
    {
        x += s;
        points.push_back ({ x, y, 0.0 });
        if (x >= w)
            break;
        y -= s;
        points.push_back ({ x, y, 0.0 });
    }
    return points;
}

std::vector<Point> FormulaGenerator::shapeGrowingStairs (double a, double w)
{
    const double r1 = draw();
    const double r2 = draw();
    const int edgeCount = (int) std::round (4.0 * r1 + 2.0);
    // The second ratio is 1 / 1.35, so the treads shrink from left to right instead of growing.
    const double ratio = r2 <= chance (0.7f) ? 1.35 : 20.0 / 27.0;

    std::vector<double> edges { 0.0 };
    double width = 1.0;
    for (int i = 1; i < edgeCount; ++i)
    {
        edges.push_back (edges.back() + width);
        width *= ratio;
    }

    const double scale = w / edges.back();
    for (auto& e : edges)
        e *= scale;
    // Scaling can round, and the segment has to end exactly at w to meet the next one. Three edges
    // with ratio 1.35 and w = 4 go from 0, 1, 2.35 to about 0, 1.70, 4.
    edges.back() = w;

    std::vector<Point> points { { 0.0, a, 0.0 } };
    for (size_t i = 1; i < edges.size(); ++i)
    {
        points.push_back ({ edges[i], a - edges[i - 1], 0.0 });
        points.push_back ({ edges[i], a - edges[i], 0.0 });
    }
    // Drops the last riser, so the shape ends on a tread at x = w.
    points.pop_back();
    return points;
}
