// Cost of applying and saving a profile: a host restore replays one on its own thread, and the
// catalogue saves the replaced profile before every load.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"

namespace
{
const Preset& builtInProfile (int64_t index)
{
    std::vector<const Preset*> all;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            all.push_back (&entry);
    return *all[(size_t) index % all.size()];
}

void BM_ApplyProfile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;
    const auto& profile = builtInProfile (state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.setModeState (profile.name, profile.data));

    state.SetLabel (profile.name.toStdString());
}

void BM_SaveProfile (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;
    const auto& profile = builtInProfile (state.range (0));
    processor.setModeState (profile.name, profile.data);

    for (auto _ : state)
        benchmark::DoNotOptimize (processor.getModeState());

    state.SetLabel (profile.name.toStdString());
}
}

// FLANGE WARP (full profile) and FILTER SPAM (short profile).
BENCHMARK (BM_ApplyProfile)->Arg (0)->Arg (3)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SaveProfile)->Arg (0)->Arg (3)->Unit (benchmark::kMicrosecond);
