/*
 * Sums four layers of noise, each interpolated between hashed values at whole-number positions.
 * Every voice keeps a position per layer and advances it by the time since its last read, so the
 * output depends on the voice's own path through the noise and not on how often it is read.
 */
#include "engine/OctaveNoise.h"
#include "core/MPF.h"
#include "core/TimeInfo.h"
#include "engine/SmallRandom.h"

#include <cmath>

namespace
{
// Maps a whole number to a repeatable value in [-1, 1) by keeping the fraction of a large sine; k
// = 0 gives -1. No table is needed, and neighbouring cells agree on their shared end.
double hash (double k) noexcept
{
    const double v = 43758.5453 * std::sin (127.1 * k);
    return 2.0 * (v - std::floor (v)) - 1.0;
}
}

OctaveNoise::OctaveNoise (int modulatorId, juce::String modulatorName, TimeInfo& info, MPF& amountParameter)
    : InterModulator (modulatorId, std::move (modulatorName)),
      timeInfo (info),
      amount (amountParameter)
{
    addModulatedInput (&amount);

    // Each voice starts at its own place of the noise.
    SmallRandom random ((uint32_t) modulatorId * 7919u + 41u);
    for (auto& voice : voices)
        for (auto& position : voice.positions)
            position = (double) random.nextUnit() * 1000.0;
}

float OctaveNoise::solve (ModulatorsState& state, bool isBipolar)
{
    auto& voice = voices[(size_t) state.voiceSlot()];
    const double sampleRate = timeInfo.sampleRate > 0 ? (double) timeInfo.sampleRate : 44100.0;

    double dt = (state.sampleTime - voice.lastSampleTime) / sampleRate;
    // Positions accumulate, so one non-finite step would spoil them for good.
    if (! std::isfinite (dt))
        dt = 0.0;
    voice.lastSampleTime = state.sampleTime;

    const float a = amount.getInterModulatedValueScaled (state);
    double sum = 0.0;

    for (int j = 0; j < 4; ++j)
    {
        auto& position = voice.positions[(size_t) j];
        // ldexp multiplies dt by 2^j, doubling the speed with each layer.
        position += std::ldexp (dt, j);

        const double weight = std::pow ((double) a, std::exp2 ((double) j));
        // floor, unlike a cast, keeps t in 0..1 below zero too: -0.25 gives h = -1 and t = 0.75.
        const double h = std::floor (position);
        const double t = position - h;
        // The quintic fade has zero slope at both ends, so cells join without a kink; t = 0.5
        // gives 0.5.
        const double s = t * t * t * (t * (6.0 * t - 15.0) + 10.0);
        const double noise = hash (h) + (hash (h + 1.0) - hash (h)) * s;

        sum += weight * (isBipolar ? noise : 0.5 * noise + 0.5);
    }

    // The sum is not normalised: at amount 1 it can span -4..4 bipolar or 0..4 unipolar.
    return (float) sum;
}
