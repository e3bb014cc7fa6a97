#include "engine/Rendered_AmpProcess.h"

#include "engine/DSPProcess.h"
#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr auto silenceThreshold = (float) DSPProcess::silenceFloor;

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
    // follows rotations instead of a cosine per sample: four interleaved ones, each four samples
    // a step, so that they run side by side.
    constexpr double twoPi = 6.2831854820251465;
    constexpr int lanes = 4;
    const double delta = twoPi / (double) grain->length;
    const double theta = ((double) grain->phases[0] - 0.5) * twoPi;
    const double stepCos = std::cos (lanes * delta), stepSin = std::sin (lanes * delta);

    double c[lanes], s[lanes];
    for (int l = 0; l < lanes; ++l)
    {
        c[l] = std::cos (theta + l * delta);
        s[l] = std::sin (theta + l * delta);
    }

    float windowGain[Rendered_Grain::maxChunk];
    const int count = std::min (n, Rendered_Grain::maxChunk);
    for (int i = 0; i < count; i += lanes)
    {
        for (int l = 0; l < lanes; ++l)
        {
            if (i + l < count)
                windowGain[i + l] = (float) (0.5 + 0.5 * c[l]) * g;

            const double nextC = c[l] * stepCos - s[l] * stepSin;
            s[l] = s[l] * stepCos + c[l] * stepSin;
            c[l] = nextC;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        left[i] *= windowGain[i];
        right[i] *= windowGain[i];
    }
}
