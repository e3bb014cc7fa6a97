// Cost of the reads the grain engine makes per grain: curve evaluation and modulated parameters.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "core/Parameters.h"
#include "core/ScopedAudioBlock.h"
#include "tests/support/GrainReads.h"
#include "tests/support/RandomLinks.h"

namespace
{
void BM_CurveEvaluation (benchmark::State& state)
{
    Formula formula;
    std::vector<Point> points;
    const int count = (int) state.range (0);
    for (int i = 0; i < count; ++i)
        points.push_back ({ (double) i / (count - 1), (double) (i % 3) / 2.0, (i % 2) ? 0.4 : -0.2 });
    formula.setPoints (points);

    float x = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize (formula.calculatePoint (x, nullptr));
        x += 0.0137f;
        if (x > 1.0f)
            x -= 1.0f;
    }
}
BENCHMARK (BM_CurveEvaluation)->Arg (2)->Arg (16)->Arg (64)->Arg (10000);

// Every parameter read for one grain of each of 8 voices, with the two fixed links and one
// link from every source.
void BM_ModulatedReadsPerGrain (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    const auto all = parameters.getAllMPFs();
    for (auto* modulator : parameters.modulators)
        parameters.addInterLink (modulator->id, parameters.feedback->id, 0.1f, true, LinkType::additive);

    ModulatorsState voice;
    for (auto _ : state)
    {
        const ScopedAudioBlock block (parameters.retiredSnapshots);
        benchmark::DoNotOptimize (readEveryParameterForOneGrainOfEachVoice (all, voice));
    }
    state.SetItemsProcessed (state.iterations() * ModulatorsState::maxVoices * (int64_t) all.size());
}
BENCHMARK (BM_ModulatedReadsPerGrain);

// The same reads with n random links between the sources and the parameters, as a shared
// profile may carry them. With the second argument 1 every source is solved along every path,
// as a reference: its cost grows with the number of paths, the default's with the links.
void BM_ModulatedReadsPerGrainWithRandomLinks (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    const auto all = parameters.getAllMPFs();
    parameters.clearInterLinks();
    const int made = parameters.addInterLinkBatch (randomLinks (parameters, (int) state.range (0), 7u));

    ModulatorsState voice;
    voice.reuseSolvedSources = state.range (1) == 0;
    for (auto _ : state)
    {
        const ScopedAudioBlock block (parameters.retiredSnapshots);
        benchmark::DoNotOptimize (readEveryParameterForOneGrainOfEachVoice (all, voice));
    }
    state.counters["links"] = made;
    state.counters["solves_per_grain"] = benchmark::Counter ((double) voice.sourcesSolved / ((double) state.iterations() * ModulatorsState::maxVoices));
    state.counters["ns_per_link_and_grain"] = benchmark::Counter (
        (double) state.iterations() * ModulatorsState::maxVoices * std::max (made, 1) / 1.0e9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_ModulatedReadsPerGrainWithRandomLinks)
    ->Args ({ 30, 0 })->Args ({ 100, 0 })->Args ({ 300, 0 })->Args ({ 1024, 0 })
    ->Args ({ 30, 1 })->Args ({ 100, 1 })
    ->Unit (benchmark::kMicrosecond);
}
