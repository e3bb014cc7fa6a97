#include "engine/Rendered_AmpProcess.h"

#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float silenceThreshold = 1e-20f;

bool isSilent (const float* data, int n) noexcept
{
    float peak = 0.0f;
    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (data[i]));
    return peak <= silenceThreshold;
}
}

void Rendered_AmpProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || grain == nullptr || window.getNumChannels() < 2)
        return;

    float* left = window.getWritePointer (0);
    float* right = window.getWritePointer (1);

    // Both channels: a source on the right alone must be windowed too, or its grains click.
    if (isSilent (left, n) && isSilent (right, n))
        return;

    const auto g = (float) std::pow (10.0, (60.0 * amp - 60.0) / 20.0);

    // The grain's phase grows by 1 / length per sample, so the window cos((phase - 0.5) x 2 pi)
    // follows a rotation instead of a cosine per sample.
    constexpr double twoPi = 6.2831854820251465;
    const double delta = twoPi / (double) grain->length;
    const double theta = ((double) grain->phases[0] - 0.5) * twoPi;
    const double stepCos = std::cos (delta), stepSin = std::sin (delta);
    double c = std::cos (theta), s = std::sin (theta);

    for (int i = 0; i < n; ++i)
    {
        const auto w = (float) (0.5 + 0.5 * c);
        left[i] = left[i] * w * g;
        right[i] = right[i] * w * g;

        const double nextC = c * stepCos - s * stepSin;
        s = s * stepCos + c * stepSin;
        c = nextC;
    }
}
