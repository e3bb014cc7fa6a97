#include "engine/EnvelopeFollower.h"

#include <cmath>

namespace
{
// 0.001^(1 / samples): reaches within 60 dB of a new level in that many samples; instant for
// a span that is not positive (a zero time or a missing sample rate).
float followFactor (float samples)
{
    if (! (samples > 0.0f))
        return 0.0f;
    return (float) std::pow (0.001, 1.0 / (double) samples);
}
}

EnvelopeFollower::EnvelopeFollower (TimeInfo& info, MPF& releaseParameter)
    : timeInfo (&info), release (&releaseParameter)
{
    prepare (maxBlockSize);
}

void EnvelopeFollower::prepare (int maximumBlockSize)
{
    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->values.setSize (2, juce::jmax (1, maximumBlockSize));
        envelope->values.clear();
    }
}

void EnvelopeFollower::feed (const juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;
    follow (fastEnvelope, buffer, fastAttackSeconds, release->getStaticValueScaled(), sr);
    follow (slowEnvelope, buffer, slowAttackSeconds, slowReleaseMs, sr);
}

void EnvelopeFollower::follow (Envelope& envelope, const juce::AudioBuffer<float>& buffer,
                               double attackSeconds, float releaseMs, double sampleRate)
{
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();
    const int stored = juce::jmin (n, maxBlockSize);
    envelope.values.setSize (2, stored, false, false, true);

    const float attack = followFactor ((float) (attackSeconds * sampleRate));
    const float decay = followFactor ((float) (releaseMs / 1000.0 * sampleRate));

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = buffer.getReadPointer (ch);
        auto* out = envelope.values.getWritePointer (ch);
        float level = std::isfinite (envelope.levels[(size_t) ch]) ? envelope.levels[(size_t) ch] : 0.0f;

        for (int i = 0; i < n; ++i)
        {
            float a = std::abs (in[i]);
            if (! std::isfinite (a))
                a = 0.0f;

            const float e = level < a ? attack : decay;
            level = level * e + (1.0f - e) * a;

            if (i < stored)
                out[i] = level;
        }

        envelope.levels[(size_t) ch] = level;
    }
}

void EnvelopeFollower::reset() noexcept
{
    for (auto* envelope : { &fastEnvelope, &slowEnvelope })
    {
        envelope->values.clear();
        std::fill (envelope->levels.begin(), envelope->levels.end(), 0.0f);
    }
}
