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

    Rendered_Grain* grain = nullptr;
    double amp = 1.0;

private:
    // Fills gains[0 .. n) with the window times the level at the grain's current phases.
    void windowGains (float* gains, int n);
    bool isSilent (const float* left, const float* right, int n) const noexcept;

    // The level and the rotation step only change with amp and the grain's length, which a
    // grain keeps for its life: they are worked out again only when those change.
    double levelAmp = std::numeric_limits<double>::quiet_NaN();
    float level = 1.0f;
    float stepLength = std::numeric_limits<float>::quiet_NaN();
    double stepCos = 1.0, stepSin = 0.0;
};
