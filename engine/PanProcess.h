#pragma once

#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_PanProcess.h"

// Places each grain in the stereo field at the "pan" value of its onset.
class PanProcess : public GAudioProcess
{
public:
    PanProcess (int id, MPF* pan);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { pan }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    Pool<Rendered_PanProcess> pool { 500 };

private:
    MPF* pan;
};
