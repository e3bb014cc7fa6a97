#pragma once

#include "core/MPF.h"
#include "core/ModulatorsState.h"
#include "engine/DSPProcess.h"
#include "engine/EnvelopeFollower.h"

// Wet-chain block that holds the envelope follower and the "duck amount" parameter. It leaves
// the signal unchanged whatever the envelope and the amount are.
class Ducker : public DSPProcess
{
public:
    Ducker (EnvelopeFollower* envelopeFollower, MPF& duckAmount) : follower (envelopeFollower), amount (&duckAmount) {}

    void render (juce::AudioBuffer<float>&) override {}

private:
    EnvelopeFollower* follower;
    MPF* amount;
    ModulatorsState modulation { 0.0, 0.0, 0, 0, -1, true };
};
