#include "engine/BiquadDF1.h"

#include <cmath>

void BiquadDF1::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    const auto [b0, b1, b2, a1, a2] = coefficients;

    for (int ch = 0; ch < channels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        auto s = state[ch];

        for (int i = 0; i < n; ++i)
        {
            const double x = data[i];
            const double y = b0 * x + b1 * s.x1 + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;

            if (! std::isfinite (y))
            {
                s = {};
                data[i] = 0.0f;
                continue;
            }

            data[i] = (float) y;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
        }

        state[ch] = s;
    }
}

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
