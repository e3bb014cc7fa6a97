// CPU cost of the whole processor on stereo noise in 256-sample host blocks.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "bench/BuiltInProfiles.h"
#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/RandomLinks.h"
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

// The first built-in profile with n random links instead of its own, as a shared profile file
// may carry them; the cap keeps n at most Parameters::maxLinks.
void BM_ProcessorWithRandomLinks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;
    const auto& first = ModesConfig::folders().front().presets.front();
    auto profile = juce::JSON::parse (first.data);
    juce::Array<juce::var> links;
    for (const auto& link : randomLinks (processor.parameters, (int) state.range (0), 11u))
        links.add (link);
    profile.getDynamicObject()->setProperty ("interLinks", links);
    if (! processor.setModeState (first.name, juce::JSON::toString (profile)))
        state.SkipWithError ("profile refused");

    // The second argument 1: the most grains (1024 a second in each of 8 voices of size 7).
    if (state.range (1) != 0)
        for (auto* parameter : { processor.parameters.rateHz, processor.parameters.numVoices, processor.parameters.sizeFactor })
            parameter->setValueNotifyingHost (1.0f);

    state.counters["links"] = (double) processor.parameters.getInterLinks().size();
    renderSecond (state, processor, 48000.0);
}

// The processor with a built-in profile loaded, the rest at its defaults: argument 0 is the
// profile's place in the catalogue, argument 1 the sample rate.
void BM_ProcessorProfile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto profiles = BuiltInProfile::all();
    if ((size_t) state.range (0) >= profiles.size())
    {
        state.SkipWithError ("no such profile");
        return;
    }

    const auto& profile = profiles[(size_t) state.range (0)];
    GranularEffectAudioProcessor processor;
    processor.modeBrowserModel.findAndLoad (profile.folder, profile.name, false);
    state.SetLabel (profile.name.toStdString());
    renderSecond (state, processor, (double) state.range (1));
}
}

BENCHMARK (BM_ProcessorWithRandomLinks)->Args ({ 30, 0 })->Args ({ 300, 0 })->Args ({ 1024, 0 })->Args ({ 0, 1 })->Args ({ 1024, 1 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessorDefault)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ProcessorProfile)->ArgsProduct ({ benchmark::CreateDenseRange (0, 8, 1), { 48000, 96000 } })->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
