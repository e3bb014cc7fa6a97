#include "engine/SimpleGain.h"

namespace
{
void multiply (float* data, int n, float g) noexcept
{
    for (int i = 0; i < n; ++i)
        data[i] *= g;
}
}

float SimpleGain::gainFor (float db) noexcept
{
    // The glide settles on one value and stays there for good: the power is only taken again
    // when the value moved.
    if (! (db == cachedDb))
    {
        cachedDb = db;
        cachedGain = (float) std::pow (10.0, (double) db / 20.0);
    }
    return cachedGain;
}

void SimpleGain::render (juce::AudioBuffer<float>& buffer)
{
    const float target = gain->getStaticValueScaled();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    if (startsAtTarget || ! std::isfinite (smoothedDb))
    {
        smoothedDb = std::isfinite (target) ? target : 0.0f;
        startsAtTarget = false;
    }

    // A value the glide maps onto itself stays for the whole block: one gain for every sample.
    if (n > 0 && smoothedDb * 0.99f + target * 0.00999999f == smoothedDb)
    {
        const float g = gainFor (smoothedDb);
        if (g != 1.0f) // a factor of exactly 1 leaves every sample as it is
            for (int ch = 0; ch < channels; ++ch)
                multiply (buffer.getWritePointer (ch), n, g);
        return;
    }

    for (int i = 0; i < n; ++i)
    {
        smoothedDb = smoothedDb * 0.99f + target * 0.00999999f;
        const float g = gainFor (smoothedDb);
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer (ch)[i] *= g;
    }
}
