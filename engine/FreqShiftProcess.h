#pragma once

#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_FreqShiftProcess.h"

// A frequency shift per grain by the "freq shift" of its onset (-1000 .. 1000 Hz).
class FreqShiftProcess : public GAudioProcess
{
public:
    FreqShiftProcess (int id, TimeInfo& timeInfo, MPF* shift);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { shift }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    Pool<Rendered_FreqShiftProcess> pool { 500 };

private:
    TimeInfo& timeInfo;
    MPF* shift;
};
