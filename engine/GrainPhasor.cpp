#include "engine/GrainPhasor.h"

#include <cmath>

GrainPhasor::GrainPhasor (int index, TimeInfo& info, MPF& rateParameter, Callback onset)
    : callback (std::move (onset)), timeInfo (info), rate (rateParameter)
{
    voiceIndex = index;
}

void GrainPhasor::restart() noexcept
{
    phase = 0.999;
    rateRead = false;
    period = increment = rateSampleRate = beatsPerSample = 0.0;
    cursor = 0;
    onsetPending = false;
    onsetOffset = 0.0;
    ppqPosition = sampleTime = 0.0;
    voiceCount = 0;
    grainIndex = -1;
}

void GrainPhasor::run (int numSamples)
{
    run (0, numSamples, true);
}

void GrainPhasor::run (int from, int numSamples, bool readRate)
{
    start (from, readRate);
    if (numSamples < 1)
        return;

    const int end = from + numSamples;
    while (advanceToOnset (end) < end)
        fireOnset();
}

void GrainPhasor::start (int from, bool readRate)
{
    const double sampleRate = timeInfo.sampleRate;
    beatsPerSample = timeInfo.bpm / 60.0 / sampleRate;

    // The voice's position restarts from the host's at every chunk, and at a read within one.
    ppqPosition = from == 0 ? timeInfo.ppqPosition : timeInfo.ppqPosition + from * beatsPerSample;
    cursor = from;
    onsetPending = false;

    if (readRate || ! rateRead || sampleRate != rateSampleRate)
    {
        const double rateHz = rate.getInterModulatedValueScaled (*this);
        period = sampleRate / rateHz;
        increment = std::isfinite (period) && period > 0.0 ? 1.0 / period : 0.0;
        rateRead = true;
        rateSampleRate = sampleRate;
    }
}

int GrainPhasor::advanceToOnset (int end)
{
    // The running values stay in registers between onsets; the record holds them whenever the
    // callback may look.
    const double inc = increment, step = beatsPerSample;
    double p = phase, ppq = ppqPosition, time = sampleTime;
    for (int i = cursor; i < end; ++i)
    {
        p += inc;
        if (p >= 1.0)
        {
            // Below 2 the fmod is the exact subtraction; only a rate above the sample rate
            // needs the library call.
            p = p < 2.0 ? p - 1.0 : std::fmod (p, 1.0);
            grainIndex += 1;
            phase = p;
            ppqPosition = ppq;
            sampleTime = time;
            cursor = i;
            onsetPending = true;
            onsetOffset = i - p / inc;
            return i;
        }

        ppq += step;
        time += 1.0;
    }

    phase = p;
    ppqPosition = ppq;
    sampleTime = time;
    cursor = end;
    return end;
}

void GrainPhasor::fireOnset()
{
    if (! onsetPending)
        return;

    onsetPending = false;
    // The grain sees the position and time of its onset sample; the voice moves past it after.
    if (callback)
        callback (onsetOffset, period, *this);
    ppqPosition += beatsPerSample;
    sampleTime += 1.0;
    ++cursor;
}
