#pragma once

#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_BiquadProcess.h"

// A low-pass per grain at the "biquad cutoff hz" and "biquad Q" of its onset.
class BiquadProcess : public GAudioProcess
{
public:
    BiquadProcess (int id, TimeInfo& timeInfo, MPF* cutoff, MPF* q);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { cutoff, q }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    Pool<Rendered_BiquadProcess> pool { 500 };

private:
    TimeInfo& timeInfo;
    MPF* cutoff;
    MPF* q;
};
