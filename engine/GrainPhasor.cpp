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

    // The running values stay in registers between onsets; the record holds them whenever the
    // callback may look.
    double p = phase, ppq = ppqPosition, time = sampleTime;
    for (int i = 0; i < numSamples; ++i)
    {
        p += increment;
        if (p >= 1.0)
        {
            // Below 2 the fmod is the exact subtraction; only a rate above the sample rate
            // needs the library call.
            p = p < 2.0 ? p - 1.0 : std::fmod (p, 1.0);
            grainIndex += 1;
            if (callback)
            {
                phase = p;
                ppqPosition = ppq;
                sampleTime = time;
                callback (i - p / increment, period, *this);
                p = phase;
                ppq = ppqPosition;
                time = sampleTime;
            }
        }

        ppq += beatsPerSample;
        time += 1.0;
    }

    phase = p;
    ppqPosition = ppq;
    sampleTime = time;
}
