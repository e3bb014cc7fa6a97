#include "engine/Rendered_FreqShiftProcess.h"

#include <cmath>

namespace
{
constexpr double twoPi = 6.283185307179586;

std::array<float, Rendered_FreqShiftProcess::taps> makeHilbert() noexcept
{
    std::array<float, Rendered_FreqShiftProcess::taps> h {};
    const float pi = 3.14159265358979323846f;
    for (int i = 0; i < Rendered_FreqShiftProcess::taps; ++i)
    {
        const int n = i - Rendered_FreqShiftProcess::centreTap;
        if (n % 2 == 0)
            continue;
        const float window = 0.42f - 0.5f * std::cos (2.0f * pi * (float) i / 30.0f)
                           + 0.08f * std::cos (4.0f * pi * (float) i / 30.0f);
        h[(size_t) i] = (2.0f / ((float) n * pi)) * window;
    }
    return h;
}

const std::array<float, Rendered_FreqShiftProcess::taps> kHilbert = makeHilbert();

// The transformer's output for the input just stored at `newest`: tap j weighs the input j
// samples ago. Only the even taps are non-zero, and adding exact zeros changes no sum.
inline float hilbertAt (const float* newest) noexcept
{
    float sum = 0.0f;
    for (int j = 0; j < Rendered_FreqShiftProcess::taps; j += 2)
        sum += kHilbert[(size_t) j] * newest[-j];
    return sum;
}
}

const std::array<float, Rendered_FreqShiftProcess::taps>& Rendered_FreqShiftProcess::hilbertTaps() noexcept
{
    return kHilbert;
}

void Rendered_FreqShiftProcess::reset() noexcept
{
    phase = 0.0;
    writeIndex = 0;
    historyLeft.fill (0.0f);
    historyRight.fill (0.0f);
}

void Rendered_FreqShiftProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1 || ! (std::abs (shiftHz) >= 0.001f))
        return;

    const double increment = (double) shiftHz * twoPi / sampleRate;
    float* left = window.getWritePointer (0);
    float* right = window.getNumChannels() > 1 ? window.getWritePointer (1) : nullptr;

    // Frame by frame: both channels share one oscillator, which advances once per frame.
    for (int i = 0; i < n; ++i)
    {
        const int w = writeIndex;
        writeIndex = w + 1 == taps ? 0 : w + 1;

        phase = std::fmod (phase + increment, twoPi);
        if (phase < 0.0)
            phase += twoPi;
        const float c = (float) std::cos (phase);
        const float s = (float) std::sin (phase);

        historyLeft[(size_t) w] = historyLeft[(size_t) (w + taps)] = left[i];
        const float* newestLeft = historyLeft.data() + w + taps;
        left[i] = newestLeft[-centreTap] * c - hilbertAt (newestLeft) * s;

        if (right != nullptr)
        {
            historyRight[(size_t) w] = historyRight[(size_t) (w + taps)] = right[i];
            const float* newestRight = historyRight.data() + w + taps;
            right[i] = newestRight[-centreTap] * c - hilbertAt (newestRight) * s;
        }
    }
}
