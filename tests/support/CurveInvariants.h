#pragma once

#include <gtest/gtest.h>

#include "engine/Point.h"

#include <cmath>
#include <vector>

// What every curve handed to evaluation must be: at least two points, x never decreasing from
// exactly 0 to exactly 1, y within 0..1 and tensions within -1..1, all finite.
inline ::testing::AssertionResult isCompleteCurve (const std::vector<Point>& points)
{
    if (points.size() < 2)
        return ::testing::AssertionFailure() << "only " << points.size() << " points";
    if (points.front().x != 0.0 || points.back().x != 1.0)
        return ::testing::AssertionFailure() << "runs from x " << points.front().x << " to " << points.back().x;

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        if (! std::isfinite (p.x) || ! std::isfinite (p.y) || ! std::isfinite (p.t))
            return ::testing::AssertionFailure() << "point " << i << " is not finite";
        if (p.y < 0.0 || p.y > 1.0)
            return ::testing::AssertionFailure() << "point " << i << " has y " << p.y;
        if (p.t < -1.0 || p.t > 1.0)
            return ::testing::AssertionFailure() << "point " << i << " has tension " << p.t;
        if (i > 0 && p.x < points[i - 1].x)
            return ::testing::AssertionFailure() << "x decreases at point " << i;
    }
    return ::testing::AssertionSuccess();
}
