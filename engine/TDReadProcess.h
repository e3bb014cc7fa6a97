#pragma once

#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/SmallRandom.h"
#include "engine/Pool.h"
#include "engine/Rendered_TDReadProcess.h"

#include <array>

class CircularBuffer;

// Reads a grain's audio from the input history: a start behind the input set by the
// time-warp delay and the scatter, the grain's pitch, speed and direction, and optionally a
// start moved to where the history best continues the voice's previous grain.
class TDReadProcess : public GAudioProcess
{
public:
    TDReadProcess (TimeInfo& timeInfo, CircularBuffer& circularBuffer, int id, MPF* pitch, MPF* rawReadRate,
                   MPF* pitchMovement, MPF* positionDelayBeats, MPF* positionRandomMs, MPF* autocorrelate,
                   MPF* reverseHighPitchGrains, MPF* alwaysReverseGrains, MPF* correlationQuality);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { pitch, positionDelayBeats, positionRandomMs, autocorrelate }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }
    void restart() noexcept override { voiceRandom = SmallRandom::perVoice (seed); }

    Pool<Rendered_TDReadProcess> pool { 500 };

private:
    // The longest delay behind the input at which this grain's whole read stays on history the
    // input has not overwritten: the read head falls back while it is slower than the input.
    double maximumDelay (double pitchValue, double movement, double rate, bool reverse, double grainLength,
                         bool searches) const noexcept;

    TimeInfo& timeInfo;
    CircularBuffer& circularBuffer;
    MPF* pitch;
    MPF* rawReadRate;
    MPF* pitchMovement;
    MPF* positionDelayBeats;
    MPF* positionRandomMs;
    MPF* autocorrelate;
    MPF* reverseHighPitchGrains;
    MPF* alwaysReverseGrains;
    MPF* correlationQuality;
    // One generator per voice, so a voice's draws do not depend on how its onsets interleave
    // with other voices' (which changes with the host's block size).
    static constexpr uint32_t seed = 0x7e4du;
    SmallRandom::PerVoice voiceRandom = SmallRandom::perVoice (seed);
};
