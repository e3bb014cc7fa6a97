/*
 * Turns a curve into a step sequence: each voice holds its own step, and a grain index above the
 * last one seen moves it on, so repeated reads within one grain stay on the same step.
 */
#include "engine/GrainSequencer.h"
#include "core/MPF.h"

GrainSequencer::GrainSequencer (int modulatorId, juce::String modulatorName, MPF& lengthParameter, MPF& amountParameter)
    : CurveModulator (modulatorId, std::move (modulatorName)),
      length (lengthParameter),
      amount (amountParameter)
{
    addModulatedInput (&length);
    addModulatedInput (&amount);
}

float GrainSequencer::solve (ModulatorsState& state, bool isBipolar)
{
    int steps = (int) length.getInterModulatedValueScaled (state);
    if (steps < 1)
        steps = 1;
    const float a = amount.getInterModulatedValueScaled (state);

    auto& voice = voices[(size_t) state.voiceSlot()];
    if (state.grainIndex > voice.lastGrainIndex)
    {
        // From the initial -1 the first grain lands on step 0; with length 4 the curve is then
        // read at 0, 0.25, 0.5, 0.75 and 0 again.
        voice.step = (voice.step + 1) % steps;
        voice.lastGrainIndex = state.grainIndex;
    }

    // A step left from a longer length reads past 1, which the curve wraps.
    const float y = formula.calculatePoint ((float) (voice.step < 0 ? 0 : voice.step) / (float) steps, &state);
    return isBipolar ? (0.5f * y - 0.5f) * a : a * y;
}
