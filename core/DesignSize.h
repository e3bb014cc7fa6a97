#pragma once

// The one box the whole interface is laid out in, in design units: both views fill it, the
// window scales it by one transform, and the window's size limits and the stored resize ratio
// are fractions of its width.
struct DesignSize
{
    static constexpr int width = 3728;
    static constexpr int height = 5060;
};
