#pragma once

#include "engine/CurveModulator.h"

class MPF;

// The time-warp graph: where inside a pattern of "Time Warp Length" beats the host position
// is, read through the curve with the warp's skew and amount. Its output sets every grain's
// read position.
class SyncedTimeWarp : public CurveModulator
{
public:
    SyncedTimeWarp (int modulatorId, juce::String modulatorName, MPF& length, MPF& amount, MPF& skew);

    float solve (ModulatorsState& state, bool isBipolar) override;

    // Position inside the pattern, 0 to below 1; negative positions wrap into the pattern.
    // Takes the position in double: in float it would step by whole milliseconds after an
    // hour of playback and the warp would jitter.
    float solvePhaseFromPpq (double ppq) const noexcept;

    // The pattern length in beats, unmodulated.
    float getLengthInBeats() const;

private:
    MPF& lengthBeats;
};
