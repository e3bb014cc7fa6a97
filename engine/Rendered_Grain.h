#pragma once

#include "engine/DSPProcess.h"
#include "engine/Poolable.h"
#include "engine/Rendered_GAudioProcess.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <vector>

// One live grain: its phase, its window in the current chunk and the snapshots it runs.
class Rendered_Grain : public Poolable
{
public:
    static constexpr int maxChunk = DSPProcess::maxBlockSize;
    static constexpr int maxProcesses = 10;

    Rendered_Grain();

    // Renders the grain's window of the current chunk into mix (phases 0 .. 1 over the grain's
    // length) and sets finished in the chunk where the phase passes 1.
    void process (juce::AudioBuffer<float>& mix);

    // Returns the snapshots, then the grain, to their pools.
    void free();

    float length = 1.0f;
    std::vector<float> phases;
    double phase = 0.0;
    int startInChunk = 0;
    double exactOffset = 0.0;
    std::vector<Rendered_GAudioProcess*> processes;
    bool finished = false;
    float gain = 1.0f;
};
