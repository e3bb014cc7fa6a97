#include "engine/SimpleGain.h"

void SimpleGain::render (juce::AudioBuffer<float>& buffer)
{
    const float target = gain->getStaticValueScaled();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    if (! std::isfinite (smoothedDb))
        smoothedDb = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        smoothedDb = smoothedDb * 0.99f + target * 0.00999999f;
        const auto g = (float) std::pow (10.0, (double) smoothedDb / 20.0);
        for (int ch = 0; ch < channels; ++ch)
            buffer.getWritePointer (ch)[i] *= g;
    }
}
