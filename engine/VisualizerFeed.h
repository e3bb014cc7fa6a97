#pragma once

#include "engine/DSPProcess.h"
#include "engine/SignalWR_XY.h"

// The chain block that feeds one waveform display. The processor hands it the time-warp phases
// of a sub-block before the graph renders; when the graph reaches this block it writes those
// phases and channel 0 of the signal together, so the display's two streams stay paired.
// The buffer passes through untouched.
class VisualizerFeed : public DSPProcess
{
public:
    static constexpr int maxPhases = maxBlockSize;

    // Audio thread, before the graph renders the sub-block. Phases past one sub-block are ignored.
    void stagePhases (const float* phases, int n) noexcept;

    void render (juce::AudioBuffer<float>& buffer) override;

    SignalWR_XY signal;

private:
    std::array<float, maxPhases> stagedPhases {};
    int stagedCount = 0;
};
