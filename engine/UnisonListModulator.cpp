/*
 * Looks up a stored number by the state's voice index: a negative index also reads 0, and a
 * unipolar read drops the sign, so -0.5 becomes 0.5.
 */
#include "engine/UnisonListModulator.h"
#include "core/ModulatorsState.h"

#include <cmath>

UnisonListModulator::UnisonListModulator (int modulatorId, juce::String modulatorName, std::vector<float> valuesPerVoice)
    : InterModulator (modulatorId, std::move (modulatorName)),
      values (std::move (valuesPerVoice))
{
}

float UnisonListModulator::solve (ModulatorsState& state, bool isBipolar)
{
    const int voice = state.voiceIndex;
    const float v = voice >= 0 && voice < (int) values.size() ? values[(size_t) voice] : 0.0f;
    return isBipolar ? v : std::abs (v);
}
