#include "engine/Rendered_SRRProcess.h"

namespace
{
// With a period of one sample and the counter at or past it, every sample is held (the counter,
// less one and plus one, never falls below one): each comes back as it went in, bit for bit, so
// the loop need not run. Profiles that leave the reducer at its lowest setting cost nothing here.
bool holdsEverySample (float period, float counter) noexcept
{
    return period == 1.0f && counter >= 1.0f;
}

void holdChannel (float* data, int n, float period, float& counter, float& held, float mix) noexcept
{
    if (holdsEverySample (period, counter))
    {
        held = data[n - 1];
        return;
    }

    const float dryShare = 1.0f - mix;
    for (int i = 0; i < n; ++i)
    {
        if (counter >= period)
        {
            counter -= period;
            held = data[i];
        }
        else
        {
            data[i] = mix * held + dryShare * data[i];
        }
        counter += 1.0f;
    }
}
}

void Rendered_SRRProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1)
        return;

    holdChannel (window.getWritePointer (0), n, periodLeft, counterLeft, heldLeft, mix);
    if (window.getNumChannels() > 1)
        holdChannel (window.getWritePointer (1), n, periodRight, counterRight, heldRight, mix);
}
