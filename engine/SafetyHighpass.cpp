/*
 * Filters each block, working out new coefficients only when needed.
 */
#include "engine/SafetyHighpass.h"

SafetyHighpass::SafetyHighpass (TimeInfo& info) : timeInfo (&info)
{
}

void SafetyHighpass::render (juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;

    // The -1 start values make the first positive rate configure the filter; a zero rate leaves it
    // as it was.
    if (sr > 0.0 && (sr != lastSampleRate || cutoff != lastCutoff))
    {
        filter.configure (BiquadType::HighPass, sr, cutoff);
        lastSampleRate = sr;
        lastCutoff = cutoff;
    }

    filter.process (buffer);
}
