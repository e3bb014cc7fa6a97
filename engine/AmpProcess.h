/*
 * Declares the process that gives each grain a pooled record carrying its level.
 */
#pragma once

#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_AmpProcess.h"

// Applies each grain's window and its "amp" level.
class AmpProcess : public GAudioProcess
{
public:
    AmpProcess (int id, MPF& amp);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return {}; }
    // Tells a caller beforehand whether freeze() would find a record or return null.
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }

    Pool<Rendered_AmpProcess> pool { 500 };

private:
    MPF& amp;
};
