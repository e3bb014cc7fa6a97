#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/alloc/AudioThreadGuard.h"
#include "tests/support/SteadyPlayHead.h"

#include <array>
#include <atomic>
#include <thread>

// Plays the role of a host's audio callback: calls the processor's processBlock at real-time
// pace on a thread of its own, with a test signal in and a play head that plays at 130 BPM from
// the start. Prepares the processor before the first block; stopping joins the thread.
//
// It can also automate a parameter as a host does (from the audio thread, between blocks), and
// it counts every allocator and lock call made inside processBlock and inside each automation
// step (AudioThreadGuard).
class HarnessAudioThread
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr double bpm = 130.0;

    explicit HarnessAudioThread (juce::AudioProcessor&);
    ~HarnessAudioThread();

    void start();
    void stop();

    // Flips the parameter (below 0.5 to 1, else to 0) with setValueNotifyingHost every
    // `everyBlocks` blocks; null or 0 stops. Any thread but the audio thread: it returns once no
    // step under the previous setting can still be running.
    void automate (juce::AudioProcessorParameter* parameter, int everyBlocks);

    // What the audio thread did since the last reset: automation steps taken, and the allocator
    // and lock calls inside processBlock and inside the steps.
    struct GuardReport
    {
        long long automationSteps = 0;
        audioguard::Counts inProcessBlock {};
        audioguard::Counts inAutomation {};
    };
    GuardReport getGuardReport() const;
    void resetGuard();

    // Blocks rendered so far (read by the harness; written by the audio thread only).
    long long getBlocksRendered() const { return blocksRendered.load (std::memory_order_relaxed); }

private:
    void run();
    void fillTestSignal();

    juce::AudioProcessor& processor;
    SteadyPlayHead playHead { sampleRate, bpm };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double signalPhase = 0.0;
    using AtomicCounts = std::array<std::atomic<int>, audioguard::numKinds>;
    // Runs `step` on the marked audio thread and adds what it called to `into`.
    template <typename Step>
    static void counted (AtomicCounts& into, Step&& step);

    std::atomic<juce::AudioProcessorParameter*> automated { nullptr };
    std::atomic<int> automateEvery { 0 };
    std::atomic<long long> automationSteps { 0 };
    AtomicCounts processCalls {}, automationCalls {};
    std::atomic<bool> running { false };
    std::atomic<long long> loopsDone { 0 };
    std::atomic<long long> blocksRendered { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HarnessAudioThread)
};
