#pragma once

#include "core/TimeInfo.h"
#include "engine/GAudioProcess.h"
#include "engine/Pool.h"
#include "engine/Rendered_SRRProcess.h"
#include "engine/SmallRandom.h"

#include <array>

// Sample-rate reduction per grain: one channel holds at the "sample rate reduction" period, the
// other at a randomly shortened one, so the two sides decimate differently.
class SRRProcess : public GAudioProcess
{
public:
    SRRProcess (int id, TimeInfo& timeInfo, MPF* reduction, MPF* mix);

    Rendered_GAudioProcess* freeze (Rendered_Grain* grain, ModulatorsState& voiceState) override;
    std::vector<MPF*> getAllMPFs() override { return { reduction, mix }; }
    bool hasFreeSnapshot() const noexcept override { return pool.hasFree(); }
    void restart() noexcept override { voiceRandom = SmallRandom::perVoice (seed); }

    Pool<Rendered_SRRProcess> pool { 500 };

private:
    TimeInfo& timeInfo;
    MPF* reduction;
    MPF* mix;
    // One generator per voice: the draws of a voice's grains do not depend on the host's blocks.
    static constexpr uint32_t seed = 0x5eed5u;
    SmallRandom::PerVoice voiceRandom = SmallRandom::perVoice (seed);
};
