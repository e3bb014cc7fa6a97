#include "engine/Bandsplit.h"

namespace
{
// Copies the first channels of the source without reallocating while the allocation fits.
void copyInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int channels)
{
    destination.setSize (channels, source.getNumSamples(), false, false, true);
    for (int ch = 0; ch < channels; ++ch)
        destination.copyFrom (ch, 0, source, ch, 0, source.getNumSamples());
}
}

Bandsplit::Bandsplit (TimeInfo& info, MPF& low, MPF& high, BandsplitTarget t)
    : timeInfo (&info), lowCutoff (&low), highCutoff (&high), target (t)
{
    prepare (maxBlockSize);
}

void Bandsplit::prepare (int maximumBlockSize)
{
    lowerCopy.setSize (2, juce::jmax (1, maximumBlockSize));
}

void Bandsplit::reconfigureChains (double sampleRate, double low, double high) noexcept
{
    if (sampleRate == lastSampleRate && low == lastLow && high == lastHigh)
        return;

    highPassAtLow.configure (BiquadType::HighPass, sampleRate, low);
    lowPassAtHigh.configure (BiquadType::LowPass, sampleRate, high);
    lowPassAtLow.configure (BiquadType::LowPass, sampleRate, low);
    highPassAtHigh.configure (BiquadType::HighPass, sampleRate, high);

    lastSampleRate = sampleRate;
    lastLow = low;
    lastHigh = high;
}

void Bandsplit::render (juce::AudioBuffer<float>& buffer)
{
    const double sr = timeInfo->sampleRate;
    if (sr < 1.0)
        return;

    const double a = lowCutoff->getStaticValueScaled();
    const double b = highCutoff->getStaticValueScaled();
    const double top = BiquadSolver::maxFrequencyRatio * sr;
    const double lo = BiquadSolver::minFrequency;

    // Clamping first keeps a NaN edge out of min/max; the clamp is monotonic, so the order
    // of the two steps does not matter otherwise.
    const double ca = BiquadSolver::clampRejectingNaN (a, lo, top);
    const double cb = BiquadSolver::clampRejectingNaN (b, lo, top);
    const double f1 = std::min (ca, cb);
    double f2 = std::max (ca, cb);

    if (f2 - f1 < minimumBandwidth)
        f2 = std::min (f1 + minimumBandwidth, top);

    reconfigureChains (sr, f1, f2);

    if (target == BandsplitTarget::Inside)
    {
        highPassAtLow.process (buffer);
        lowPassAtHigh.process (buffer);
        return;
    }

    // Only the stereo pair is filtered, so only the stereo pair is re-summed.
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int n = buffer.getNumSamples();

    // The upper band is filtered in place: one copy fewer, and the float sum is the same.
    copyInto (lowerCopy, buffer, channels);
    lowPassAtLow.process (lowerCopy);
    juce::AudioBuffer<float> upper (buffer.getArrayOfWritePointers(), channels, n);
    highPassAtHigh.process (upper);

    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::add (buffer.getWritePointer (ch), lowerCopy.getReadPointer (ch), n);
}

void Bandsplit::reset() noexcept
{
    highPassAtLow.reset();
    lowPassAtHigh.reset();
    lowPassAtLow.reset();
    highPassAtHigh.reset();
}
