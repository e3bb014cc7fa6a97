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

// The transformer's output for the frame just stored at `newest`, both channels at once: tap j
// weighs the input j samples ago, summed in tap order in each lane. Only the even taps are
// non-zero, and adding exact zeros changes no sum.
inline Rendered_FreqShiftProcess::FramePair hilbertAt (const Rendered_FreqShiftProcess::FramePair* newest) noexcept
{
    Rendered_FreqShiftProcess::FramePair sum {};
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
    history.fill (FramePair {});
}

void Rendered_FreqShiftProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1 || ! (std::abs (shiftHz) >= 0.001f))
        return;

    const double increment = (double) shiftHz * twoPi / sampleRate;
    const bool canWrapBySubtraction = std::abs (increment) < twoPi && phase >= 0.0 && phase < twoPi;
    float* left = window.getWritePointer (0);
    float* right = window.getNumChannels() > 1 ? window.getWritePointer (1) : nullptr;

    // Frame by frame: both channels share one oscillator, which advances once per frame.
    for (int i = 0; i < n; ++i)
    {
        const int w = writeIndex;
        writeIndex = w + 1 == taps ? 0 : w + 1;

        phase += increment;
        if (canWrapBySubtraction)
        {
            // phase was in [0, 2 pi) and |increment| < 2 pi: the remainder fmod would give is this
            // one subtraction, which is exact here (Sterbenz), so the result is the same.
            if (phase >= twoPi)
                phase -= twoPi;
        }
        else
        {
            phase = std::fmod (phase, twoPi);
        }
        if (phase < 0.0)
            phase += twoPi;
        const float c = (float) std::cos (phase);
        const float s = (float) std::sin (phase);

        const FramePair frame { left[i], right != nullptr ? right[i] : 0.0f };
        history[(size_t) w] = history[(size_t) (w + taps)] = frame;
        const FramePair* newest = history.data() + w + taps;
        const FramePair out = newest[-centreTap] * c - hilbertAt (newest) * s;

        left[i] = out[0];
        if (right != nullptr)
            right[i] = out[1];
    }
}
