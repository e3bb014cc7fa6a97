// Cost of the input history's two hot paths: the windowed-sinc reader per output sample and
// one correlation search at a grain onset.
#include <benchmark/benchmark.h>

#include "engine/CircularBuffer.h"
#include "tests/support/TestSignals.h"

#include <memory>

namespace
{
struct FilledHistory
{
    TimeInfo timeInfo;
    MPF preGain { "limiter 1 pregain", 75, 0.5f, [] (float x) { return 40.0f * x - 20.0f; } };
    MPF threshold { "limiter 1 thres", 76, 1.0f, [] (float x) { return 20.0f * x - 20.0f; } };
    CircularBuffer buffer { timeInfo, preGain, threshold };

    explicit FilledHistory (int rate)
    {
        timeInfo.sampleRate = rate;
        buffer.prepare (rate);
        juce::AudioBuffer<float> chunk (2, 256);
        for (int done = 0; done < rate * 2; done += 256)
        {
            testsignals::fillNoise (chunk, (uint32_t) done + 1);
            buffer.feed (chunk, 0.5f);
        }
    }
};

// One 256-sample window per iteration; args: read rate x 100, pitch slope x 10000.
void BM_SincReadPerSample (benchmark::State& state)
{
    FilledHistory h (44100);
    juce::AudioBuffer<float> window (2, 256);
    const double rate = state.range (0) / 100.0, slope = state.range (1) / 10000.0;
    double position = 1000.25;

    for (auto _ : state)
    {
        position = h.buffer.readSinc (window, position, 0.0, rate, false, slope);
        if (position > 60000.0)
            position = 1000.25;
        benchmark::DoNotOptimize (window.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * 256);
}

// One full-quality search per iteration (1024 lags x 256-sample windows at 44.1 kHz).
void BM_CorrelationSearch (benchmark::State& state)
{
    FilledHistory h ((int) state.range (0));
    ModulatorsState voice;
    double time = 0.0;
    double position = 20000.0;

    for (auto _ : state)
    {
        // The first call of a voice only remembers; every later call searches.
        position = h.buffer.correlatedPositionSolve (voice, position + 600.0, 0.0, time, 512.0, 1.0, true);
        time += 500.0;
        if (position > 80000.0)
        {
            position = 20000.0;
            h.buffer.resetAnalysisState();
            h.buffer.correlatedPositionSolve (voice, position, 0.0, time, 512.0, 1.0, true);
        }
        benchmark::DoNotOptimize (position);
    }
}
}

BENCHMARK (BM_SincReadPerSample)->Args ({ 100, 0 })->Args ({ 137, 0 })->Args ({ 71, 20 });
BENCHMARK (BM_CorrelationSearch)->Arg (44100)->Arg (96000)->Unit (benchmark::kMicrosecond);
