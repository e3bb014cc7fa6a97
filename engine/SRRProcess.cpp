#include "engine/SRRProcess.h"

#include <algorithm>

SRRProcess::SRRProcess (int processId, TimeInfo& info, MPF* reductionParameter, MPF* mixParameter)
    : GAudioProcess (processId), timeInfo (info), reduction (reductionParameter), mix (mixParameter)
{
}

Rendered_GAudioProcess* SRRProcess::freeze (Rendered_Grain*, ModulatorsState& voiceState)
{
    auto* r = pool.take();
    if (r == nullptr)
        return nullptr;

    // The scaled range is 1 .. 4096; a period below one sample would hold nothing.
    const float period = std::clamp (reduction->getInterModulatedValueScaled (voiceState), 1.0f, 4096.0f);
    // Both draws always happen, so which side gets the shortened period stays independent of it.
    auto& random = voiceRandom[(std::size_t) voiceState.voiceSlot()];
    const float side = random.nextUnit();
    const float shorten = random.nextUnit();
    const float reduced = std::max (1.0f, period * (1.0f - 0.4f * shorten));

    r->periodLeft = side > 0.5f ? period : reduced;
    r->periodRight = side > 0.5f ? reduced : period;
    r->counterLeft = r->periodLeft;
    r->counterRight = r->periodRight;
    r->heldLeft = r->heldRight = 0.0f;
    r->mix = clampUnit (mix->getInterModulatedValueScaled (voiceState));
    return r;
}
