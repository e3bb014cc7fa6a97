/*
 * Produces a sine per voice by accumulating phase: each read adds the cycles passed since that
 * voice's previous read, then offsets the result by the phase parameter. Because only the elapsed
 * stretch uses the current rate, a rate change bends the wave without a jump. A second read at the
 * same sample time adds nothing.
 */
#include "engine/LFO.h"
#include "core/MPF.h"
#include "core/TimeInfo.h"

#include <cmath>

namespace
{
// Into 0..1, also for a sample time that went backwards.
double wrapPhase (double phase) noexcept
{
    // The result is stored back into the voice, so a NaN let through here would stay in its phase.
    if (! std::isfinite (phase))
        return 0.0;
    // fmod keeps the sign of its input: -0.25 stays -0.25 and becomes 0.75 below.
    phase = std::fmod (phase, 1.0);
    return phase < 0.0 ? phase + 1.0 : phase;
}
}

LFO::LFO (int modulatorId, juce::String modulatorName, TimeInfo& info, MPF& amountParameter, MPF& rateParameter, MPF& phaseParameter)
    : InterModulator (modulatorId, std::move (modulatorName)),
      timeInfo (info),
      amount (amountParameter),
      rate (rateParameter),
      phase (phaseParameter)
{
    addModulatedInput (&amount);
    addModulatedInput (&rate);
    addModulatedInput (&phase);
}

float LFO::solve (ModulatorsState& state, bool)
{
    auto& voice = voices[(size_t) state.voiceSlot()];
    const double sampleRate = timeInfo.sampleRate > 0 ? (double) timeInfo.sampleRate : 44100.0;

    const double hz = rate.getInterModulatedValueScaled (state);
    // At 44100 Hz, 11025 samples at a rate of 2 add 0.25 * 2 = 0.5 cycle.
    voice.phase = wrapPhase (voice.phase + (state.sampleTime - voice.lastSampleTime) / sampleRate * hz);
    voice.lastSampleTime = state.sampleTime;

    const double p = wrapPhase ((double) phase.getInterModulatedValueScaled (state) + voice.phase);
    return (float) std::sin (p * 6.2831853) * amount.getInterModulatedValueScaled (state);
}
