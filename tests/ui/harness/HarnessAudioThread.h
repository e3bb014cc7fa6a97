#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <thread>

// Plays the role of a host's audio callback: calls the processor's processBlock at real-time
// pace on a thread of its own, with a test signal in and a play head that plays at 130 BPM from
// the start. Prepares the processor before the first block; stopping joins the thread.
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

    // Blocks rendered so far (read by the harness; written by the audio thread only).
    long long getBlocksRendered() const { return blocksRendered.load (std::memory_order_relaxed); }

private:
    class PlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;
        long long samplePosition = 0;
    };

    void run();
    void fillTestSignal();

    juce::AudioProcessor& processor;
    PlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double signalPhase = 0.0;
    std::atomic<bool> running { false };
    std::atomic<long long> blocksRendered { 0 };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HarnessAudioThread)
};
