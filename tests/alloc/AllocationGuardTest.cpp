// Counts heap allocations made on the audio thread. operator new/delete are replaced for this
// binary only; counting is switched on just around processBlock.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "core/ScopedAudioBlock.h"
#include "tests/support/TestSignals.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
std::atomic<bool> counting { false };
std::atomic<int> allocations { 0 };

void* countedAlloc (std::size_t size)
{
    if (counting.load (std::memory_order_relaxed))
        allocations.fetch_add (1, std::memory_order_relaxed);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return countedAlloc (size); } catch (...) { return nullptr; } }
void operator delete (void* p) noexcept { if (counting.load (std::memory_order_relaxed) && p != nullptr) allocations.fetch_add (1, std::memory_order_relaxed); std::free (p); }
void operator delete[] (void* p) noexcept { ::operator delete (p); }
void operator delete (void* p, std::size_t) noexcept { ::operator delete (p); }
void operator delete[] (void* p, std::size_t) noexcept { ::operator delete (p); }

namespace
{
// Renders blocks of awkward sizes with counting on; frees and allocations both count.
int allocationsWhileRendering (GranularEffectAudioProcessor& processor, double sampleRate, int seconds)
{
    processor.prepareToPlay (sampleRate, 4096);
    juce::AudioBuffer<float> block (2, 4096);
    juce::MidiBuffer midi;
    const int sizes[] = { 1, 255, 256, 257, 1000, 4096, 17, 512 };

    // One warm-up pass lets buffers reach their working size outside the count.
    testsignals::fillNoise (block, 7);
    processor.processBlock (block, midi);

    allocations = 0;
    const int total = (int) sampleRate * seconds;
    int done = 0, round = 0;

    while (done < total)
    {
        const int n = sizes[round++ % (int) std::size (sizes)];
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        testsignals::fillNoise (view, (uint32_t) round);
        counting = true;
        processor.processBlock (view, midi);
        counting = false;
        done += n;
    }

    return allocations.load();
}
}

TEST (AllocationGuard, ProcessBlockNeverAllocatesAtAnySampleRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        GranularEffectAudioProcessor processor;
        EXPECT_EQ (allocationsWhileRendering (processor, rate, 2), 0) << "at " << rate << " Hz";
    }
}

TEST (AllocationGuard, BypassFadeAndHistoryClearingNeverAllocate)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 300);
    juce::MidiBuffer midi;

    allocations = 0;
    for (int i = 0; i < 400; ++i)
    {
        if (i == 20) processor.bypassParameter->setValueNotifyingHost (1.0f);
        if (i == 200) processor.bypassParameter->setValueNotifyingHost (0.0f);
        testsignals::fillNoise (block, (uint32_t) i + 1);
        counting = true;
        processor.processBlock (block, midi);
        counting = false;
    }
    EXPECT_EQ (allocations.load(), 0);
}

TEST (AllocationGuard, TimeWarpPhaseFeedWhilePlayingNeverAllocates)
{
    GranularEffectAudioProcessor processor;
    processor.timeInfo.isPlaying = true;
    processor.timeInfo.ppqPosition = 7800.0;
    EXPECT_EQ (allocationsWhileRendering (processor, 48000.0, 1), 0);
}

TEST (AllocationGuard, ModulatedReadsFromEverySourceNeverAllocate)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    for (auto* modulator : parameters.modulators)
        parameters.addInterLink (modulator->id, parameters.feedback->id, 0.1f, true, LinkType::additive);
    const auto all = parameters.getAllMPFs();

    ModulatorsState voice;
    allocations = 0;
    for (int block = 0; block < 200; ++block)
    {
        counting = true;
        {
            const ScopedAudioBlock marked (parameters.retiredSnapshots);
            for (int v = 0; v < ModulatorsState::maxVoices; ++v)
            {
                voice.voiceIndex = v;
                voice.sampleTime += 64.0;
                voice.ppqPosition += 0.003;
                ++voice.grainIndex;
                for (auto* parameter : all)
                    parameter->getInterModulatedValueScaled (voice);
            }
        }
        counting = false;
    }
    EXPECT_EQ (allocations.load(), 0);
}

TEST (AllocationGuard, DensestGrainEngineNeverAllocates)
{
    // 8 voices of size 7 at 1024 grains per second with the correlation search, scatter,
    // feedback and pitch movement, every per-grain effect on with 8 moving band-pass stages, and
    // the non-granular warp: the most grains and snapshots the engine ever holds.
    for (double rate : { 44100.0, 96000.0 })
    {
        GranularEffectAudioProcessor processor;
        auto& p = processor.parameters;
        p.numVoices->setValueNotifyingHost (1.0f);
        p.sizeFactor->setValueNotifyingHost (1.0f);
        p.rateHz->setValueNotifyingHost (1.0f);
        p.autocorrelate->setValueNotifyingHost (1.0f);
        p.correlationQuality->setValueNotifyingHost (1.0f);
        p.positionRandomMs->setValueNotifyingHost (0.5f);
        p.feedback->setValueNotifyingHost (0.8f);
        p.pitchMovement->setValueNotifyingHost (0.5f);
        processor.grainEngine.grain.setOnOptionalAudioProcesses ({ 6, 3, 4, 5 });
        p.sampleRateReduction->setValueNotifyingHost (0.3f);
        p.freqShift->setValueNotifyingHost (0.7f);
        p.movingBiquadCascades->setValueNotifyingHost (1.0f);
        p.movingBiquadAmount->setValueNotifyingHost (1.0f);
        p.ngTimeWarpOnOff->setValueNotifyingHost (1.0f);
        EXPECT_EQ (allocationsWhileRendering (processor, rate, 1), 0) << "at " << rate << " Hz";
        EXPECT_GT (processor.grainEngine.liveGrains.size(), 40u);
    }
}

TEST (AllocationGuard, AnExhaustedGrainPoolNeverAllocates)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& voice = *processor.grainEngine.phasors[0];
    for (int i = 0; i < 600; ++i)
        processor.grainEngine.createGrainAtPositionInBuffer (0.0, 5000.0, voice);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    allocations = 0;
    for (int i = 0; i < 100; ++i)
    {
        testsignals::fillNoise (block, (uint32_t) i + 1);
        counting = true;
        processor.processBlock (block, midi);
        counting = false;
    }
    EXPECT_EQ (allocations.load(), 0);
}
