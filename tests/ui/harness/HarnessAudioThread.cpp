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

void HarnessAudioThread::automate (juce::AudioProcessorParameter* parameter, int everyBlocks)
{
    automateEvery.store (parameter != nullptr ? std::max (everyBlocks, 0) : 0);
    automated.store (parameter);

    // A step that read the old setting may still be running; once the loop has come round, every
    // later read of the parameter or the guard sees no change from the old setting behind it.
    // Without this, "automate off" could be followed by one more flip on a loaded machine.
    const auto seen = loopsDone.load();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (running.load() && loopsDone.load() == seen && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

template <typename Step>
void HarnessAudioThread::counted (AtomicCounts& into, Step&& step)
{
    // Only a marked thread is counted, and this is the only one: the difference is the step's.
    const auto before = audioguard::counts();
    {
        const audioguard::ScopedAudioThread marked;
        step();
    }
    const auto after = audioguard::counts();

    for (size_t k = 0; k < into.size(); ++k)
        into[k].fetch_add (after[k] - before[k], std::memory_order_relaxed);
}

HarnessAudioThread::GuardReport HarnessAudioThread::getGuardReport() const
{
    GuardReport report;
    report.automationSteps = automationSteps.load();
    for (size_t k = 0; k < processCalls.size(); ++k)
    {
        report.inProcessBlock[k] = processCalls[k].load();
        report.inAutomation[k] = automationCalls[k].load();
    }
    return report;
}

void HarnessAudioThread::resetGuard()
{
    automationSteps.store (0);
    for (size_t k = 0; k < processCalls.size(); ++k)
    {
        processCalls[k].store (0);
        automationCalls[k].store (0);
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
        counted (processCalls, [this] { processor.processBlock (buffer, midi); });
        playHead.samplePosition += blockSize;
        const auto blocks = blocksRendered.fetch_add (1, std::memory_order_relaxed) + 1;

        const auto every = automateEvery.load (std::memory_order_relaxed);
        if (auto* parameter = automated.load (std::memory_order_relaxed); parameter != nullptr && every > 0 && blocks % every == 0)
        {
            counted (automationCalls, [parameter] { parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f); });
            automationSteps.fetch_add (1, std::memory_order_relaxed);
        }
        loopsDone.fetch_add (1);

        deadline += blockDuration;
        const auto now = clock::now();
        // A stall (a debugger, a loaded machine) is not made up for with a burst of blocks.
        if (now - deadline > std::chrono::milliseconds (100))
            deadline = now;
        std::this_thread::sleep_until (deadline);
    }
}
