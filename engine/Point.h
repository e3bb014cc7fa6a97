#pragma once

// One breakpoint of a curve: position, value, and the tension of the segment ending here.
struct Point
{
    double x = 0.0;
    double y = 0.0;
    double t = 0.0;
};
