// Cost of the reads the grain engine makes per grain: curve evaluation and modulated parameters.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "core/Parameters.h"
#include "core/ScopedAudioBlock.h"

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
        for (int v = 0; v < ModulatorsState::maxVoices; ++v)
        {
            voice.voiceIndex = v;
            voice.sampleTime += 64.0;
            voice.ppqPosition += 0.003;
            ++voice.grainIndex;
            for (auto* parameter : all)
                benchmark::DoNotOptimize (parameter->getInterModulatedValueScaled (voice));
        }
    }
    state.SetItemsProcessed (state.iterations() * ModulatorsState::maxVoices * (int64_t) all.size());
}
BENCHMARK (BM_ModulatedReadsPerGrain);
}
