#include "engine/Rendered_Grain.h"

#include "engine/Rendered_AmpProcess.h"
#include "engine/Rendered_BiquadProcess.h"
#include "engine/Rendered_MovingBiquadProcess.h"

#include <algorithm>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

namespace
{
// How many of the next n additions of increment to phase certainly leave it below 1.
int samplesBelowEnd (double phase, double increment, int n) noexcept
{
    constexpr double margin = 1.0e-9;
    const auto staysBelow = [&] (int count) { return phase + count * increment + margin < 1.0; };
    if (staysBelow (n))
        return n;
    if (! (increment > 0.0) || ! staysBelow (0))
        return 0;

    // The estimate is checked the way the whole chunk is: it may only come out too small.
    const double estimate = std::min ((1.0 - margin - phase) / increment, (double) n);
    int count = std::clamp ((int) estimate - 1, 0, n);
    while (count > 0 && ! staysBelow (count))
        --count;
    return count;
}

// out[i] = phase as float, then phase += increment, for count samples: four at a time, the
// additions one after another as ever, each conversion the same rounding.
void fillPhases (float* out, double& phase, double increment, int count) noexcept
{
    double p = phase;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= count; i += 4)
    {
        const double p1 = p + increment;
        const double p2 = p1 + increment;
        const double p3 = p2 + increment;
        const __m128 low = _mm_cvtpd_ps (_mm_set_pd (p1, p));
        const __m128 high = _mm_cvtpd_ps (_mm_set_pd (p3, p2));
        _mm_storeu_ps (out + i, _mm_movelh_ps (low, high));
        p = p3 + increment;
    }
#endif
    for (; i < count; ++i)
    {
        out[i] = (float) p;
        p += increment;
    }
    phase = p;
}
}

Rendered_Grain::Rendered_Grain()
    : phases ((size_t) maxChunk, 0.0f)
{
    processes.reserve ((size_t) maxProcesses);
}

juce::AudioBuffer<float> Rendered_Grain::beginChunk (juce::AudioBuffer<float>& mix)
{
    const int start = std::clamp (startInChunk, 0, maxChunk);
    // The phase vector holds one chunk: a longer mix buffer is never written past it.
    int n = std::min (mix.getNumSamples(), maxChunk) - start;

    if (n > 0)
    {
        const double increment = 1.0 / (double) length;
        // Each addition rounds by at most half an ulp of a number below 2: the samples up to
        // where the phase stays far enough below 1 cannot pass it, and need no test. Only the
        // last few samples of a grain's last chunk are tested one by one.
        const int untested = samplesBelowEnd (phase, increment, n);
        fillPhases (phases.data(), phase, increment, untested);
        for (int i = untested; i < n; ++i)
        {
            phases[(size_t) i] = (float) phase;
            phase += increment;
            if (phase > 1.0)
            {
                finished = true;
                n = i;
                break;
            }
        }
    }
    else
    {
        n = 0;
    }

    return juce::AudioBuffer<float> (mix.getArrayOfWritePointers(), std::min (2, mix.getNumChannels()), start, n);
}

void Rendered_Grain::process (juce::AudioBuffer<float>& mix)
{
    auto window = beginChunk (mix);

    for (auto* snapshot : processes)
        snapshot->process (window);

    if (window.getNumSamples() > 0 && ! window.hasBeenCleared())
        window.applyGain (gain);

    startInChunk = 0;
}

void Rendered_Grain::renderInto (juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& sum)
{
    int offset = 0;
    auto window = startRender (scratch, 0, offset);
    finishRender (window, 0, offset, sum);
}

juce::AudioBuffer<float> Rendered_Grain::startRender (juce::AudioBuffer<float>& scratch, std::size_t upTo, int& offset)
{
    offset = std::clamp (startInChunk, 0, maxChunk);
    auto window = beginChunk (scratch);
    startInChunk = 0;
    const int n = window.getNumSamples();

    // scratch holds the previous grain's samples: a window no snapshot fills starts from silence.
    if (n > 0 && ! firstProcessFillsWindow)
        for (int ch = 0; ch < window.getNumChannels(); ++ch)
            juce::FloatVectorOperations::clear (window.getWritePointer (ch), n);

    runProcesses (window, 0, upTo);
    return window;
}

void Rendered_Grain::runProcesses (juce::AudioBuffer<float>& window, std::size_t from, std::size_t upTo)
{
    for (std::size_t k = from; k < upTo && k < processes.size(); ++k)
        processes[k]->process (window);
}

void Rendered_Grain::finishRender (juce::AudioBuffer<float>& window, std::size_t from, int offset, juce::AudioBuffer<float>& sum)
{
    const int n = window.getNumSamples();
    const bool fused = n > 0 && closingAmp != nullptr && ! processes.empty() && processes.back() == closingAmp
                       && window.getNumChannels() == 2 && sum.getNumChannels() >= 2 && offset + n <= sum.getNumSamples();
    const std::size_t last = processes.size() - (fused ? 1 : 0);
    for (std::size_t k = from; k < last; ++k)
        processes[k]->process (window);

    if (fused)
        closingAmp->addWindowedTo (window, gain, sum.getWritePointer (0) + offset, sum.getWritePointer (1) + offset);
    else
        addToSum (window, sum, offset);
}

bool Rendered_Grain::sharesStages() const noexcept
{
    return lowPass != nullptr || (movingBandPass != nullptr && movingBandPass->sharesStages());
}

void Rendered_Grain::renderBatchInto (Rendered_Grain* const* grains, juce::AudioBuffer<float>* const* scratches, int count,
                                      juce::AudioBuffer<float>& sum)
{
    static_assert (maxBatch <= BiquadDF1::maxQueued, "one queue of filters a batch");
    count = std::min (count, maxBatch);

    // Nothing a snapshot does reaches another grain, and the sums are added in list order: each
    // window and the sum come out as renderInto calls one after another leave them.
    juce::AudioBuffer<float> windows[maxBatch];
    int offsets[maxBatch];
    std::size_t done[maxBatch];
    juce::AudioBuffer<float>* windowsToFilter[maxBatch];
    BiquadDF1* filters[maxBatch];
    int queued = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& g = *grains[k];
        done[k] = g.lowPass != nullptr ? g.lowPassIndex : 0;
        windows[k] = g.startRender (*scratches[k], done[k], offsets[k]);
        if (g.lowPass != nullptr)
        {
            windowsToFilter[queued] = &windows[k];
            filters[queued++] = &g.lowPass->filter;
            ++done[k];
        }
    }

    BiquadDF1::processQueue (filters, windowsToFilter, queued);

    const auto sharesBandPass = [&] (int k)
    {
        const auto& g = *grains[k];
        return g.movingBandPass != nullptr && g.movingBandPass->sharesStages() && g.movingBandPassIndex >= done[k];
    };

    for (int k = 0; k < count;)
    {
        if (k + 1 < count && sharesBandPass (k) && sharesBandPass (k + 1))
        {
            auto& first = *grains[k];
            auto& second = *grains[k + 1];
            first.runProcesses (windows[k], done[k], first.movingBandPassIndex);
            second.runProcesses (windows[k + 1], done[k + 1], second.movingBandPassIndex);
            Rendered_MovingBiquadProcess::processPair (*first.movingBandPass, windows[k], *second.movingBandPass, windows[k + 1]);
            first.finishRender (windows[k], first.movingBandPassIndex + 1, offsets[k], sum);
            second.finishRender (windows[k + 1], second.movingBandPassIndex + 1, offsets[k + 1], sum);
            k += 2;
        }
        else
        {
            grains[k]->finishRender (windows[k], done[k], offsets[k], sum);
            ++k;
        }
    }
}

void Rendered_Grain::addToSum (juce::AudioBuffer<float>& window, juce::AudioBuffer<float>& sum, int offset)
{
    // A window marked clear holds silence: process leaves it unscaled and adding it changes nothing.
    if (window.hasBeenCleared())
        return;

    const int n = std::min (window.getNumSamples(), sum.getNumSamples() - offset);
    const int channels = std::min ({ 2, window.getNumChannels(), sum.getNumChannels() });
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = window.getReadPointer (ch);
        float* out = sum.getWritePointer (ch) + offset;
        for (int i = 0; i < n; ++i)
            out[i] += x[i] * gain;
    }
}

void Rendered_Grain::free()
{
    for (auto* snapshot : processes)
        if (snapshot->release)
            snapshot->release();

    if (release)
        release();
}
