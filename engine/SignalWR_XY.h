#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <utility>
#include <vector>

// The exchange between the audio thread and one waveform display: a FIFO of time-warp phases and
// a FIFO of samples, paired by index, with no lock between writer and reader.
//
// The writer always stores phases and samples in equal numbers, bounded by the free space of
// both FIFOs, and only then raises both pending counters. The reader consumes equal numbers from
// both, never more than the smaller counter. So value i of one stream always belongs with value
// i of the other, however the two threads interleave and however full the FIFOs get.
class SignalWR_XY
{
public:
    static constexpr int fifoCapacity = 10000;   // an AbstractFifo of this size holds one less
    static constexpr int lastBin = 599;

    SignalWR_XY();

    // Audio thread. Stores up to n pairs, as many as both FIFOs have room for; the rest of the
    // block is dropped on both sides alike. Stores nothing while frozen. Returns the pairs stored.
    int write (const float* phases, const float* samples, int n) noexcept;

    // Interface thread. Consumes up to count pairs (never more than are pending) and bins them
    // into at most 600 points of (phase, level) along the pattern. While frozen it consumes
    // nothing and returns the single point (0, 0).
    const std::vector<std::pair<double, double>>& read (int count);

    // The most a reader may ask for now.
    int getPendingPairs() const noexcept
    {
        return juce::jmin (pendingPhaseCount.load(), pendingAudioCount.load());
    }

    const double binsPerCycle = 600.0;

    // Set while the host's transport is stopped; the processor writes it on every change.
    std::atomic<bool> frozen { false };

    // The phase of the newest sample the writer was given, stored or not: the playhead follows
    // the host even while a hidden display lets the FIFOs fill up.
    std::atomic<float> lastPhase { 0.0f };

private:
    int currentBin = -1;
    int binSamples = 0;
    double binSumSquares = 0.0;
    std::vector<std::pair<double, double>> points;

public:
    std::atomic<int> pendingPhaseCount { 0 };

private:
    juce::AbstractFifo phaseFifo { fifoCapacity };
    std::array<float, fifoCapacity> phaseData {};
    std::vector<float> phaseReadBuffer;

public:
    std::atomic<int> pendingAudioCount { 0 };

private:
    juce::AbstractFifo audioFifo { fifoCapacity };
    std::array<float, fifoCapacity> audioData {};
    std::vector<float> audioReadBuffer;

    static int writeSide (juce::AbstractFifo& fifo, float* data, const float* values, int n) noexcept;
    static void readSide (juce::AbstractFifo& fifo, const float* data, float* values, int n) noexcept;
    void binPairs (int count);

    JUCE_DECLARE_NON_COPYABLE (SignalWR_XY)
};
