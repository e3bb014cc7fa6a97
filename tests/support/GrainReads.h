#pragma once

#include "core/MPF.h"

#include <vector>

// One grain of each voice, as the voice clocks step: every parameter read with its links.
// Returns the sum of the values read, so that no read can be left out by the optimiser.
inline float readEveryParameterForOneGrainOfEachVoice (const std::vector<MPF*>& parameters, ModulatorsState& voice)
{
    float sum = 0.0f;
    for (int v = 0; v < ModulatorsState::maxVoices; ++v)
    {
        voice.voiceIndex = v;
        voice.sampleTime += 64.0;
        voice.ppqPosition += 0.003;
        ++voice.grainIndex;
        for (auto* parameter : parameters)
            sum += parameter->getInterModulatedValueScaled (voice);
    }
    return sum;
}
