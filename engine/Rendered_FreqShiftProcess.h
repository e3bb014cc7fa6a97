#pragma once

#include "engine/Rendered_GAudioProcess.h"

#include <array>

class Rendered_Grain;

// One grain's single-sideband shift: a 31-tap Hilbert transformer against its centre tap, mixed
// by a quadrature oscillator, keeps the upper sideband.
class Rendered_FreqShiftProcess : public Rendered_GAudioProcess
{
public:
    static constexpr int taps = 31;
    static constexpr int centreTap = 15;

    // The transformer's taps, Blackman-windowed; every other one is zero.
    static const std::array<float, taps>& hilbertTaps() noexcept;

    void process (juce::AudioBuffer<float>& window) override;
    // Back to an empty history at phase 0.
    void reset() noexcept;

    float shiftHz = 0.0f;
    double sampleRate = 44100.0;
    double phase = 0.0;
    int writeIndex = 0;
    // Left and right inputs side by side, each frame stored twice, taps apart, so the last 31
    // frames always lie in one contiguous run whatever the write index.
    using FramePair = float __attribute__ ((vector_size (8)));
    std::array<FramePair, 2 * taps> history {};
    Rendered_Grain* grain = nullptr;
};
