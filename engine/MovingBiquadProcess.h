#pragma once

#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_MovingBiquadProcess.h"

// A cascade of band-passes per grain whose centre sweeps from centre - movement at the grain's
// start to centre + movement at its end, bent by the skew.
class MovingBiquadProcess : public GAudioProcess
{
public:
    MovingBiquadProcess (int id, TimeInfo& timeInfo, MPF* cutoff, MPF* q, MPF* movement, MPF* skew,
                         MPF* cascades, MPF* mix, MPF* gain);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { cutoff, q, movement, skew, cascades, mix, gain }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    Pool<Rendered_MovingBiquadProcess> pool { 500 };

private:
    TimeInfo& timeInfo;
    MPF* cutoff;
    MPF* q;
    MPF* movement;
    MPF* skew;
    MPF* cascades;
    MPF* mix;
    MPF* gain;
};
