/*
 * Fills the two tables that kernelWeight multiplies, each from a lambda run once at static
 * initialisation.
 */
#include "engine/Shapes.h"

#include <cmath>

namespace Shapes
{
const std::array<float, SINC_BUFFER_RESOLUTION * SINC_BUFFER_LENGTH + PADDING> sincBuffer = []
{
    std::array<float, SINC_BUFFER_RESOLUTION * SINC_BUFFER_LENGTH + PADDING> table {};
    // sin (x) / x is 0/0 here, so its limit is set by hand.
    table[0] = 1.0f;
    for (std::size_t i = 1; i < table.size(); ++i)
    {
        const double x = (double) i / SINC_BUFFER_RESOLUTION * 3.14159265;
        table[i] = (float) (std::sin (x) / x);
    }
    return table;
}();

const std::array<float, BLACKMAN_HARRIS_BUFFER_LENGTH + PADDING> blackmanHarrisBuffer = []
{
    std::array<float, BLACKMAN_HARRIS_BUFFER_LENGTH + PADDING> table {}; // the padding stays 0
    for (int i = 0; i < BLACKMAN_HARRIS_BUFFER_LENGTH; ++i)
    {
        // Starts at the middle of an 8192-point window, so entry 0 is the peak: 0.4243801 +
        // 0.4973406 + 0.0782793 = 1.
        const double c = BLACKMAN_HARRIS_BUFFER_LENGTH + i;
        table[(std::size_t) i] = (float) (0.4243801 - 0.4973406 * std::cos (6.2831853 * c / 8192.0)
                                     + 0.0782793 * std::cos (12.5663706 * c / 8192.0));
    }
    return table;
}();
}
