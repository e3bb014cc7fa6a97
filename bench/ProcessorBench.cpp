// CPU cost of the whole processor on stereo noise in 256-sample host blocks.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

namespace
{
void renderSecond (benchmark::State& state, GranularEffectAudioProcessor& processor, double sampleRate)
{
    processor.prepareToPlay (sampleRate, 256);
    juce::AudioBuffer<float> noise (2, 256);
    juce::MidiBuffer midi;
    const int blocksPerSecond = (int) std::ceil (sampleRate / 256.0);

    for (auto _ : state)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
        {
            testsignals::fillNoise (noise, (uint32_t) b + 1);
            processor.processBlock (noise, midi);
        }
        benchmark::DoNotOptimize (noise.getReadPointer (0));
    }

    // Each iteration is one second of audio: ms of CPU per second and the real-time factor.
    state.counters["ms_cpu_per_s"] = benchmark::Counter ((double) state.iterations() / 1000.0,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_x"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}

void BM_ProcessorDefault (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;
    renderSecond (state, processor, (double) state.range (0));
}

// The processor with one of the compiled-in profiles applied, as a user who picks it hears it.
void BM_ProcessorProfile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;

    std::vector<const Preset*> all;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            all.push_back (&entry);

    const auto index = (size_t) state.range (0);
    if (index >= all.size())
    {
        state.SkipWithError ("no such profile");
        return;
    }

    processor.setModeState (all[index]->name, all[index]->data);
    state.SetLabel (all[index]->name.toStdString());
    renderSecond (state, processor, (double) state.range (1));
}
}

BENCHMARK (BM_ProcessorDefault)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessorProfile)
    ->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 48000, 96000 } })
    ->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
