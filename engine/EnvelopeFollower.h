#pragma once

#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/DSPProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// Two peak followers (fast and slow) fed with every input sub-block of at most 256 samples.
class EnvelopeFollower
{
public:
    static constexpr int maxBlockSize = DSPProcess::maxBlockSize;

    struct Envelope
    {
        // The envelope of the last sub-block, one value per sample and channel; sized by prepare.
        juce::AudioBuffer<float> values;
        // Current level of each channel.
        std::vector<float> levels = std::vector<float> (2, 0.0f);
    };

    // release: "envF release", in milliseconds.
    EnvelopeFollower (TimeInfo& timeInfo, MPF& release);

    // Channels 0 and 1; levels keep following past 256 samples, values are kept for the first
    // 256. Non-finite samples count as silence, and a level that went non-finite restarts at 0.
    void feed (const juce::AudioBuffer<float>& buffer);

    const Envelope& getFastEnvelope() const noexcept { return fastEnvelope; }
    const Envelope& getSlowEnvelope() const noexcept { return slowEnvelope; }

    void reset() noexcept;
    // Sizes the envelope buffers so that no sub-block length reallocates them.
    void prepare (int maximumBlockSize);

    float slowReleaseMs = 20000.0f;

private:
    static constexpr double fastAttackSeconds = 0.05;
    static constexpr double slowAttackSeconds = 0.1;

    // Fast left, fast right, slow left, slow right.
    struct Lanes
    {
        float level[4], attack[4], decay[4];
    };

    static void follow (Lanes& lanes, const float* left, const float* right, int n, int stored, float* const out[4]) noexcept;

    Envelope fastEnvelope, slowEnvelope;
    TimeInfo* timeInfo;
    MPF* release;
};
