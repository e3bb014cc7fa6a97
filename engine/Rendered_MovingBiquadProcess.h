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
    Rendered_MovingBiquadProcess* asMovingBandPass() noexcept override { return this; }

    // Two grains' windows at once: where both run a single stage on wide vectors, the two stages
    // share one register. Each window and snapshot comes out as its own process leaves it.
    static void processPair (Rendered_MovingBiquadProcess& first, juce::AudioBuffer<float>& firstWindow,
                             Rendered_MovingBiquadProcess& second, juce::AudioBuffer<float>& secondWindow);
    // Whether processPair can share the stage run with another snapshot like it: one stage that
    // does not move, on wide vectors. Others are run apart, and pairing them gains nothing.
    bool sharesStages() const noexcept;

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
    struct Chunk;

    double centreAt (float p) const noexcept;
    void useCentre (double c) noexcept;
    bool isSilent (const float* left, const float* right, int n) const noexcept;
    bool usesWideVectors() const noexcept;
    int stageCount() const noexcept;
    double sampleRateOrDefault() const noexcept;

    // A window's start: false when nothing more is to be done (empty, or silent and decayed);
    // otherwise the shares are known and the stages primed.
    bool beginWindow (juce::AudioBuffer<float>& window) noexcept;
    // A chunk of the window in three steps: its wet signal and sections, the stage run, and the
    // gain, guard and mix. Only the stage run reads another snapshot's chunk when paired.
    void beginChunk (Chunk& chunk, juce::AudioBuffer<float>& window, int start, int n) noexcept;
    void runChunk (Chunk& chunk) noexcept;
    void endChunk (Chunk& chunk) noexcept;
    // endChunk for a chunk where the guard may hold or a sample is not finite, from its dry window.
    void endGuardedChunk (Chunk& chunk) noexcept;
    static void runPair (Rendered_MovingBiquadProcess& first, Chunk& one, Rendered_MovingBiquadProcess& second,
                         Chunk& two) noexcept;

    double lastCentre = -1.0;
    double skewPower = 1.0;
    // What mix, gain and skew make, and the values they were made from.
    double wetGain = 0.0, dryGain = 1.0, makeUpGain = 1.0;
    double sharesOf[3] {};
    bool sharesKnown = false;
};
