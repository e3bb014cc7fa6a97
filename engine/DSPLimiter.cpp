#include "engine/DSPLimiter.h"

#include <cmath>

DSPLimiter::DSPLimiter (TimeInfo& info, MPF* preGainDb, MPF* ceilingDb)
    : timeInfo (&info), preGain (preGainDb), ceiling (ceilingDb)
{
}

double DSPLimiter::coefficientFor (double timeMs, int sampleRate) noexcept
{
    const float product = (float) timeMs / 1000.0f * (float) sampleRate;
    if (! (product > 0.0f)) // also NaN
        return 0.0;

    return (float) std::pow ((double) 0.001f, 1.0 / (double) product);
}

void DSPLimiter::render (juce::AudioBuffer<float>& buffer)
{
    if (! on.load (std::memory_order_relaxed))
        return;

    const unsigned switchOns = switchOnCount.load (std::memory_order_acquire);
    if (switchOns != switchOnsSeen || ! std::isfinite (envelope))
    {
        envelope = 0.0;
        switchOnsSeen = switchOns;
    }

    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    modulation.voiceIndex = 0;
    modulation.voiceCount = ModulatorsState::maxVoices;
    modulation.ppqPosition = timeInfo->ppqPosition;

    double g = 1.0;
    if (preGain != nullptr)
    {
        g = (float) std::pow (10.0, (double) preGain->getInterModulatedValueScaled (modulation) / 20.0);
        if (! std::isfinite (g))
            g = 1.0;
    }

    const double s = firstBlock ? g : lastPreGain;
    firstBlock = false;

    if (n > 0 && ! (s == 1.0 && g == 1.0))
        for (int ch = 0; ch < channels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int k = 0; k < n; ++k)
                data[k] *= (float) (s + k * (g - s) / n);
        }

    lastPreGain = g;

    double t = 1.0;
    if (ceiling != nullptr)
    {
        t = (float) std::pow (10.0, (double) ceiling->getStaticValueScaled() / 20.0);
        if (! (t > 0.0) || ! std::isfinite (t))
            t = 1.0;
    }

    const double attackCoefficient = coefficientFor (attackMs, timeInfo->sampleRate);
    const double releaseCoefficient = coefficientFor (releaseMs, timeInfo->sampleRate);

    if (channels == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : left;

    for (int i = 0; i < n; ++i)
    {
        // Non-finite samples are dropped here so that they can neither reach the host nor
        // poison the envelope for every block after them.
        if (! std::isfinite (left[i])) left[i] = 0.0f;
        if (! std::isfinite (right[i])) right[i] = 0.0f;

        const double m = std::max (std::abs (left[i]), std::abs (right[i]));
        const double r = m > envelope ? attackCoefficient : releaseCoefficient;
        envelope = envelope * r + (1.0 - r) * m;

        if (envelope > t)
        {
            const double gain = t / envelope;
            left[i] = (float) (left[i] * gain);
            if (right != left)
                right[i] = (float) (right[i] * gain);
        }
    }
}
