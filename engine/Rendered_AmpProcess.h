#pragma once

#include "engine/Rendered_GAudioProcess.h"

#include <limits>

class Rendered_Grain;

// One grain's window and level: a Hann window over the grain's phase, and "amp" from -60 dB
// (0) to 0 dB (1).
class Rendered_AmpProcess : public Rendered_GAudioProcess
{
public:
    void process (juce::AudioBuffer<float>& window) override;
    Rendered_AmpProcess* asAmp() noexcept override { return this; }

    // The grain's last step in one pass: windows channels 0 and 1 of window as process does, then
    // adds them scaled by gain into sumLeft / sumRight (each rounded as a separate multiply and
    // add would round). The window itself is left as it was.
    void addWindowedTo (juce::AudioBuffer<float>& window, float gain, float* sumLeft, float* sumRight);

    // A new grain: its window starts from the phase of the grain's first rendered sample.
    void startGrain() noexcept { windowStarted = false; }

    Rendered_Grain* grain = nullptr;
    double amp = 1.0;

private:
    // Fills gains[0 .. n) with the window times the level for the grain's next n samples, and
    // moves the window on by n samples, whether or not the caller uses them.
    void windowGains (float* gains, int n);
    bool isSilent (const float* left, const float* right, int n) const noexcept;

    // The level and the rotation step only change with amp and the grain's length, which a
    // grain keeps for its life: they are worked out again only when those change.
    double levelAmp = std::numeric_limits<double>::quiet_NaN();
    float level = 1.0f;
    float stepLength = std::numeric_limits<float>::quiet_NaN();
    double stepCos = 1.0, stepSin = 0.0;

    // The window's rotations are carried from one chunk to the next, started once per grain:
    // started again at each chunk's first phase, they would round differently wherever the host
    // cuts its blocks, and with feedback such differences grow into different sounds. The four
    // lanes hold the window of four consecutive samples of the grain, of which groupUsed have
    // been given out.
    double windowCos[4] {}, windowSin[4] {};
    int groupUsed = 0;
    bool windowStarted = false;
};
