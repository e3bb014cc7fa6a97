#include "engine/DSPLimiter.h"
#include "engine/FiniteSamples.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

DSPLimiter::DSPLimiter (TimeInfo& info, MPF* preGainDb, MPF* ceilingDb)
    : timeInfo (&info), preGain (preGainDb), ceiling (ceilingDb)
{
}

namespace
{
// Drops the samples that are not finite from both channels (right may be left) and gives the
// larger magnitude of the two, sample by sample, as the double the envelope works in.
void dropNonFiniteAndFindPeaks (float* left, float* right, double* peak, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (; i + 4 <= n; i += 4)
    {
        const __m128 l = _mm_loadu_ps (left + i), r = _mm_loadu_ps (right + i);
        const __m128 absL = _mm_and_ps (l, magnitudeBits), absR = _mm_and_ps (r, magnitudeBits);
        // NaN compares false and infinity is above the largest float: both become 0.
        const __m128 finiteL = _mm_cmple_ps (absL, largest), finiteR = _mm_cmple_ps (absR, largest);
        _mm_storeu_ps (left + i, _mm_and_ps (l, finiteL));
        _mm_storeu_ps (right + i, _mm_and_ps (r, finiteR));
        const __m128 m = _mm_max_ps (_mm_and_ps (absL, finiteL), _mm_and_ps (absR, finiteR));
        _mm_storeu_pd (peak + i, _mm_cvtps_pd (m));
        _mm_storeu_pd (peak + i + 2, _mm_cvtps_pd (_mm_movehl_ps (m, m)));
    }
#endif
    FiniteSamples::dropNonFinite (left + i, n - i);
    FiniteSamples::dropNonFinite (right + i, n - i);
    for (; i < n; ++i)
        peak[i] = std::max (std::abs (left[i]), std::abs (right[i]));
}
}

double DSPLimiter::coefficientFor (double timeMs, int sampleRate) noexcept
{
    const float product = (float) timeMs / 1000.0f * (float) sampleRate;
    if (! (product > 0.0f)) // also NaN
        return 0.0;

    return (float) std::pow ((double) 0.001f, 1.0 / (double) product);
}

double DSPLimiter::readPreGain() noexcept
{
    // Voice 0, with no voice count of its own: a unison source read here counts the voices from
    // the parameter, as it always has, not from a grain engine's held count.
    modulation.voiceIndex = 0;
    modulation.voiceCount = 0;
    modulation.ppqPosition = timeInfo->ppqPosition;

    if (preGain == nullptr)
        return 1.0;

    const double g = (float) std::pow (10.0, (double) preGain->getInterModulatedValueScaled (modulation) / 20.0);
    return std::isfinite (g) ? g : 1.0;
}

double DSPLimiter::takePreGainForNextRender() noexcept
{
    if (! on.load (std::memory_order_relaxed))
        return 1.0;

    takenPreGain = readPreGain();
    preGainTaken = true;
    if (firstBlock || ! std::isfinite (currentPreGain) || ! (takenPreGain > 0.0))
        return 1.0;
    const double factor = currentPreGain / takenPreGain;
    return std::isfinite (factor) ? factor : 1.0;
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

    const bool taken = std::exchange (preGainTaken, false);
    const double g = taken ? takenPreGain : readPreGain();

    if (firstBlock || ! std::isfinite (currentPreGain) || taken)
    {
        currentPreGain = targetPreGain = g;
        preGainStepsLeft = 0;
        firstBlock = false;
    }
    else if (g != targetPreGain)
    {
        targetPreGain = g;
        preGainStepsLeft = std::max (1, (int) std::lround (preGainGlideSeconds * std::max (1, timeInfo->sampleRate)));
        preGainStep = (targetPreGain - currentPreGain) / preGainStepsLeft;
    }

    if (preGainStepsLeft == 0)
    {
        if (n > 0 && currentPreGain != 1.0)
            for (int ch = 0; ch < channels; ++ch)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), (float) currentPreGain, n);
    }
    else if (channels > 0)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = channels > 1 ? buffer.getWritePointer (1) : nullptr;
        for (int k = 0; k < n; ++k)
        {
            if (preGainStepsLeft > 0)
                currentPreGain = --preGainStepsLeft == 0 ? targetPreGain : currentPreGain + preGainStep;
            const auto gain = (float) currentPreGain;
            left[k] *= gain;
            if (right != nullptr)
                right[k] *= gain;
        }
    }

    double t = 1.0;
    if (ceiling != nullptr)
    {
        t = (float) std::pow (10.0, (double) ceiling->getStaticValueScaled() / 20.0);
        if (! (t > 0.0) || ! std::isfinite (t))
            t = 1.0;
    }

    if (! ceilingTaken)
    {
        currentCeiling = targetCeiling = t;
        ceilingStepsLeft = 0;
        ceilingTaken = true;
    }
    else if (t != targetCeiling)
    {
        targetCeiling = t;
        ceilingStepsLeft = std::max (1, (int) std::lround (ceilingGlideSeconds * std::max (1, timeInfo->sampleRate)));
        ceilingStep = (targetCeiling - currentCeiling) / ceilingStepsLeft;
    }

    const double attackCoefficient = coefficientFor (attackMs, timeInfo->sampleRate);
    const double releaseCoefficient = coefficientFor (releaseMs, timeInfo->sampleRate);
    const double oneMinusAttack = 1.0 - attackCoefficient;
    const double oneMinusRelease = 1.0 - releaseCoefficient;

    if (channels == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels > 1 ? buffer.getWritePointer (1) : left;

    constexpr int stretch = 256;
    for (int start = 0; start < n; start += stretch)
    {
        const int count = juce::jmin (stretch, n - start);
        float* l = left + start;
        float* r = right + start;

        // Non-finite samples are dropped here so that they can neither reach the host nor
        // poison the envelope for every block after them. Each sample's peak depends on that
        // sample alone, so all of them are found before the envelope, which is the only serial part.
        double peak[stretch];
        dropNonFiniteAndFindPeaks (l, r, peak, count);

        // The envelope in a local, so that the stores to the block do not make the compiler write
        // it back every sample. The ceiling steps only while it glides; settled, the loop is the
        // plain one.
        double e = envelope;
        const auto limit = [&] (auto gliding)
        {
            double ceilingNow = currentCeiling;
            for (int i = 0; i < count; ++i)
            {
                if constexpr (decltype (gliding)::value)
                    if (ceilingStepsLeft > 0)
                        ceilingNow = --ceilingStepsLeft == 0 ? targetCeiling : ceilingNow + ceilingStep;

                const double m = peak[i];
                if (m > e)
                    e = e * attackCoefficient + oneMinusAttack * m;
                else
                    e = e * releaseCoefficient + oneMinusRelease * m;

                if (e > ceilingNow)
                {
                    const double gain = ceilingNow / e;
                    l[i] = (float) (l[i] * gain);
                    if (r != l)
                        r[i] = (float) (r[i] * gain);
                }
            }
            currentCeiling = ceilingNow;
        };
        if (ceilingStepsLeft > 0)
            limit (std::true_type {});
        else
            limit (std::false_type {});
        envelope = e;
    }
}
