#include "engine/SyncedTimeWarp.h"
#include "core/MPF.h"

#include <cmath>

SyncedTimeWarp::SyncedTimeWarp (int modulatorId, juce::String modulatorName, MPF& length, MPF& amount, MPF& skew)
    : CurveModulator (modulatorId, std::move (modulatorName), false),
      lengthBeats (length)
{
    formula.skewMPF = &skew;
    formula.amountMPF = &amount;
    addModulatedInput (&skew);
    addModulatedInput (&amount);
}

float SyncedTimeWarp::solvePhaseFromPpq (double ppq) const noexcept
{
    const double length = lengthBeats.getStaticValueScaled();
    if (! std::isfinite (ppq) || ! std::isfinite (length) || length <= 0.0)
        return 0.0f;

    // fmod (r + length, length), with r = fmod (ppq, length) in (-length, length): the sum lies
    // in [0, 2 length], where the outer fmod is one exact subtraction at most (Sterbenz), so
    // it is done as that.
    const double shifted = std::fmod (ppq, length) + length;
    double wrapped = shifted < length ? shifted : shifted - length;
    if (wrapped >= length)
        wrapped -= length;
    const auto phase = (float) (wrapped / length);
    return phase < 1.0f ? phase : 0.0f;
}

float SyncedTimeWarp::solve (ModulatorsState& state, bool)
{
    return 1.0f - formula.calculatePoint (solvePhaseFromPpq (state.ppqPosition), &state);
}

float SyncedTimeWarp::getLengthInBeats() const
{
    return lengthBeats.getStaticValueScaled();
}
