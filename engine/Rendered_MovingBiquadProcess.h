#pragma once

#include "core/TimeInfo.h"
#include "engine/BiquadCoefficients.h"
#include "engine/DSPProcess.h"
#include "engine/Rendered_GAudioProcess.h"

#include <array>

class Rendered_Grain;

// One grain's band-pass cascade whose centre sweeps with the grain's phase, with make-up gain,
// a level guard and a constant-power dry/wet mix.
class Rendered_MovingBiquadProcess : public Rendered_GAudioProcess
{
public:
    static constexpr int maxStages = 8;
    static constexpr double silence = DSPProcess::silenceFloor;

    struct DirectFormIVariables
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    };

    explicit Rendered_MovingBiquadProcess (TimeInfo* info = nullptr) : timeInfo (info) {}

    void process (juce::AudioBuffer<float>& window) override;

    // Zeroes the stages and the level follower; the next block primes the filters again.
    void reset() noexcept;

    BiquadType type = BiquadType::BandPass;
    BiquadCoefficients coefficients;
    double centre = 0.5, q = 1.0;
    TimeInfo* timeInfo = nullptr;
    bool primed = false;
    double movement = 0.0, skew = 0.0, mix = 1.0, gain = 0.0;
    double level = 0.0;
    // Record 2s is the left and 2s + 1 the right channel of stage s.
    std::array<DirectFormIVariables, 2 * maxStages> stages {};
    int numStages = 1;
    Rendered_Grain* grain = nullptr;
    // Off, the plain path runs even where wide vectors are there: the path machines without them
    // take, which gives the same bits.
    bool wideVectors = true;

private:
    double centreAt (float p) const noexcept;
    void useCentre (double c) noexcept;
    void processChunk (float* left, float* right, const float* phases, int n, int count, double wetShare,
                       double dryShare, double makeUp) noexcept;
    bool isSilent (const float* left, const float* right, int n) const noexcept;

    double lastCentre = -1.0;
    double skewPower = 1.0;
    // What mix, gain and skew make, and the values they were made from.
    double wetGain = 0.0, dryGain = 1.0, makeUpGain = 1.0;
    double sharesOf[3] {};
    bool sharesKnown = false;
};
