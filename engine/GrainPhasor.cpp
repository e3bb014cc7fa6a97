#include "engine/GrainPhasor.h"

#include <cmath>

GrainPhasor::GrainPhasor (int index, TimeInfo& info, MPF& rateParameter, Callback onset)
    : callback (std::move (onset)), timeInfo (info), rate (rateParameter)
{
    voiceIndex = index;
}

void GrainPhasor::run (int numSamples)
{
    ppqPosition = timeInfo.ppqPosition;
    const double rateHz = rate.getInterModulatedValueScaled (*this);

    if (numSamples < 1)
        return;

    const double sampleRate = timeInfo.sampleRate;
    const double beatsPerSample = timeInfo.bpm / 60.0 / sampleRate;
    const double period = sampleRate / rateHz;
    const bool runs = std::isfinite (period) && period > 0.0;
    const double increment = runs ? 1.0 / period : 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        phase += increment;
        if (phase >= 1.0)
        {
            phase = std::fmod (phase, 1.0);
            grainIndex += 1;
            if (callback)
                callback (i - phase / increment, period, *this);
        }

        ppqPosition += beatsPerSample;
        sampleTime += 1.0;
    }
}
