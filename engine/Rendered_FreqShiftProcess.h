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
    // Where the newest input would sit in a 31-place ring (frames taken, modulo 31).
    int writeIndex = 0;
    // The 30 inputs before the next one of each channel, oldest first: with the next input they
    // are the transformer's 31 taps.
    std::array<float, taps - 1> historyLeft {}, historyRight {};
    Rendered_Grain* grain = nullptr;

private:
    static constexpr int chunk = 256;
    static constexpr int lanes = 4;

    // The oscillator of four consecutive samples of the grain, started from an exact sine and
    // cosine once per grain and turned from there, window after window: started again at each
    // window, it would round differently wherever the host cuts its blocks, and with feedback
    // such differences grow into different sounds. groupUsed of the four have been given out.
    double oscillatorCos[lanes] {}, oscillatorSin[lanes] {};
    int groupUsed = 0;
    bool oscillatorStarted = false;

    void processChunk (float* left, float* right, int n, double increment, bool canWrapBySubtraction,
                       double stepCos, double stepSin) noexcept;
};
