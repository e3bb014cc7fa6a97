#include "tests/ui/harness/HarnessAudioThread.h"

#include <chrono>
#include <cmath>

HarnessAudioThread::HarnessAudioThread (juce::AudioProcessor& p) : processor (p) {}

HarnessAudioThread::~HarnessAudioThread()
{
    stop();
}

void HarnessAudioThread::start()
{
    if (running.load())
        return;

    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, blockSize);
    buffer.setSize (2, blockSize);
    midi.ensureSize (256);

    running.store (true);
    thread = std::thread ([this] { run(); });
}

void HarnessAudioThread::stop()
{
    if (! running.exchange (false))
        return;
    thread.join();
    processor.setPlayHead (nullptr);
    processor.releaseResources();
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HarnessAudioThread::PlayHead::getPosition() const
{
    PositionInfo info;
    const double seconds = (double) samplePosition / sampleRate;
    info.setIsPlaying (true);
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setTimeInSamples (samplePosition);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (seconds * bpm / 60.0);
    return info;
}

// A 220 Hz tone that swells and decays on every beat, so that the waveform displays have
// something to show that moves with the play head.
void HarnessAudioThread::fillTestSignal()
{
    const double phaseStep = 220.0 / sampleRate;
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getWritePointer (1);
    for (int i = 0; i < blockSize; ++i)
    {
        const double beatPhase = std::fmod ((double) (playHead.samplePosition + i), samplesPerBeat) / samplesPerBeat;
        const double envelope = 0.5 * std::exp (-4.0 * beatPhase);
        const auto sample = (float) (envelope * std::sin (juce::MathConstants<double>::twoPi * signalPhase));
        left[i] = sample;
        right[i] = sample;
        signalPhase += phaseStep;
        if (signalPhase >= 1.0)
            signalPhase -= 1.0;
    }
}

void HarnessAudioThread::run()
{
    using clock = std::chrono::steady_clock;
    const auto blockDuration = std::chrono::duration_cast<clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
    auto deadline = clock::now();

    while (running.load (std::memory_order_relaxed))
    {
        fillTestSignal();
        midi.clear();
        processor.processBlock (buffer, midi);
        playHead.samplePosition += blockSize;
        blocksRendered.fetch_add (1, std::memory_order_relaxed);

        deadline += blockDuration;
        const auto now = clock::now();
        // A stall (a debugger, a loaded machine) is not made up for with a burst of blocks.
        if (now - deadline > std::chrono::milliseconds (100))
            deadline = now;
        std::this_thread::sleep_until (deadline);
    }
}
