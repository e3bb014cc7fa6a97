#pragma once

#include <array>
#include <cstddef>

// Lookup tables of the history's windowed-sinc reader: a sampled sinc and the right half of a
// 3-term Blackman-Harris window. Built once when the program loads; the grain reader and the
// non-granular time warp share them.
namespace Shapes
{
constexpr int SINC_BUFFER_RESOLUTION = 1024;      // entries per unit of distance
constexpr int SINC_BUFFER_LENGTH = 4;             // taps on each side of the read position
constexpr int PADDING = 16;                       // extra entries so the farthest tap stays inside
constexpr int BLACKMAN_HARRIS_BUFFER_LENGTH = 4096;

extern const std::array<float, SINC_BUFFER_RESOLUTION * SINC_BUFFER_LENGTH + PADDING> sincBuffer;
extern const std::array<float, BLACKMAN_HARRIS_BUFFER_LENGTH + PADDING> blackmanHarrisBuffer;

// Weight of a tap at distance d (0 <= d <= SINC_BUFFER_LENGTH) from the read position, for a
// kernel whose bandwidth is scale (0..1) times the history's.
inline float kernelWeight (double scale, double d) noexcept
{
    return sincBuffer[(std::size_t) (scale * d * SINC_BUFFER_RESOLUTION)]
         * blackmanHarrisBuffer[(std::size_t) (d / SINC_BUFFER_LENGTH * BLACKMAN_HARRIS_BUFFER_LENGTH)];
}
}
