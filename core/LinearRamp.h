/*
 * Moves a value to its target in equal steps, one for each call to next(). reset() sets the length
 * of later ramps, and countdown holds the steps still to go, with zero meaning at rest.
 */
#pragma once

#include <cmath>
#include <limits>
#include <algorithm>

// Linear ramp stepped once per sample: the bypass crossfade's wet share, and gains that glide.
class LinearRamp
{
public:
    void reset (int steps) noexcept
    {
        stepsToTarget = steps;
        current = target;
        countdown = 0;
    }

    void setCurrentAndTarget (float v) noexcept
    {
        current = target = v;
        countdown = 0;
    }

    void setTarget (float v) noexcept
    {
        // Setting the same target again lets a running ramp finish instead of restarting its
        // countdown.
        if (nearlyEqual (v, target))
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTarget (v);
            return;
        }

        target = v;
        countdown = stepsToTarget;
        // The ramp starts from the present value, even midway through another: from 1 to 0 in 4
        // steps, step is -0.25.
        step = (target - current) / (float) countdown;
    }

    float next() noexcept
    {
        if (countdown <= 0)
            return target;

        --countdown;
        // The last step takes target itself, so rounding in the repeated sums leaves no remainder.
        current = countdown == 0 ? target : current + step;
        return current;
    }

    bool isMoving() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return current; }
    float getTargetValue() const noexcept { return target; }
    int getStepsToTarget() const noexcept { return stepsToTarget; }

private:
    static bool nearlyEqual (float a, float b) noexcept
    {
        if (! std::isfinite (b))
            return a == b;
        const float diff = std::abs (a - b);
        return diff <= std::numeric_limits<float>::min()
            || diff <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    float current = 1.0f;
    float target = 1.0f;
    int countdown = 0;
    float step = 0.0f;
    int stepsToTarget = 0;
};
