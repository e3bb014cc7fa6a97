#pragma once

#include "engine/Point.h"

#include <functional>
#include <vector>

// Random point lists for the time-warp graph. Quantised curves are built from small shapes
// (ramps, holds, dips, staircases) a whole number of grid cells wide; free curves are a short
// random walk. Message thread only: the draws come from the C library generator, which locks.
//
// The grid is the "Graph Quantization" step count: 16, 24, 32, 48 or 64 cells, 0 for none.
// Any other count is drawn on 16 cells, so every call returns a complete curve: at least two
// points, x rising from exactly 0 to exactly 1, y within 0..1.
class FormulaGenerator
{
public:
    // Takes the starting level a and the width w, both in grid cells; returns points whose x
    // runs from 0 to w, starting at (0, a).
    using Shape = std::function<std::vector<Point> (double a, double w)>;

    FormulaGenerator();
    ~FormulaGenerator();

    // For randomise-all: quantised on the grid; without a grid, sometimes on 16 cells,
    // otherwise free.
    std::vector<Point> generate (int grid);
    // Mostly staircases and holds, barely thinned; without a grid, on 16 cells.
    std::vector<Point> generateSteppy (int grid);
    // Mostly free walks, otherwise dips and ramps on the grid.
    std::vector<Point> generateWiggly (int grid);

    std::vector<Point> generateQuantized (int grid, const std::vector<Shape>& shapes, float perturbAmount);
    std::vector<Point> generateFree();

    // A segment width in cells from the grid's table that still fits into cellsLeft.
    int getRandomWidth (int grid, int cellsLeft);
    // Sometimes lowers the new segment, most likely so that it starts where the curve so far
    // ends; never below 0.
    void randomYTranslation (const std::vector<Point>& result, std::vector<Point>& segment, int grid);
    // Thins inner points and bends some sloped segments, each with a chance of amount x 0.05.
    void perturb (std::vector<Point>& points, float amount);
    // Runs of three or more points at one level keep only their ends.
    void cleanPoints (std::vector<Point>& points);

    // The grid the tables know that a requested grid count is drawn on (16 for unknown ones).
    static int supportedGrid (int grid) noexcept;

    std::vector<Point> shapeRamp (double a, double w);
    std::vector<Point> shapeHalfRamp (double a, double w);
    std::vector<Point> shapeHold (double a, double w);
    std::vector<Point> shapeDip (double a, double w);
    std::vector<Point> shapeStairs (double a, double w);
    std::vector<Point> shapeGrowingStairs (double a, double w);

    std::vector<Shape> allShapes, steppyShapes, wigglyShapes;

private:
    // A fresh draw in 0..1.
    static double draw();
    // Index into n entries by round((n - 1) x r): the two end entries get half the weight.
    static size_t pickIndex (size_t n);
};
