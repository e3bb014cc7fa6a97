#pragma once

#include "tests/engine/GrainRig.h"

// All four optional effects at their heaviest: 8 voices of the largest grains, 8 moving
// band-pass stages.
inline void setHeaviestEffects (GrainRig& rig)
{
    rig.setVoices (8);
    rig.setSize (7.0);
    rig.setAllEffectsOn();
    rig.set (rig.parameters.sampleRateReduction, 0.3f);
    rig.set (rig.parameters.freqShift, 0.6f);
    rig.set (rig.parameters.movingBiquadCascades, 1.0f); // 8 stages
    rig.set (rig.parameters.movingBiquadAmount, 0.9f);   // the centre moves every sample
}
