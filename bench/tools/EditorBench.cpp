// What the plug-in window costs, measured as a host would see it: one processor, its editor in a
// desktop window, and the process's CPU time read from /proc.
//
//   vortelle_editor_bench [seconds at rest] [seconds with audio]
//
// Prints, one per line:
//   editor_start_cpu_s CPU time of the whole process when the editor is about to be made (the
//                     processor exists): what the editor costs a host is measured from here
//   open_cpu_s        CPU time of the whole process from its start until the window's first paint
//   open_rss_mb       resident memory then
//   rest_cpu_pct      process CPU while the window shows and nothing changes, % of one core
//   rest_message_pct  the message thread's share of it
//   audio_cpu_pct     process CPU with an audio thread playing at real-time pace (48 kHz,
//                     256-sample blocks, a tone swelling on every beat, a play head at 130 BPM)
//   audio_message_pct the message thread's share of it (the window's cost)
//   audio_dsp_pct     the audio thread's share of it (the sound's cost, for comparison)
//   rss_mb            resident memory at the end, window still open
// Run it on a display (Xvfb) with the factory content and art installed in XDG_DATA_HOME, as
// bench/editor.sh does.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "bench/tools/ProcessCpu.h"
#include "core/PluginProcessor.h"
#include "tests/support/SteadyPlayHead.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <sys/syscall.h>

namespace
{
double processCpuSeconds() { return cpuSecondsOf ("/proc/self/stat"); }

double threadCpuSeconds (long tid) { return cpuSecondsOf ("/proc/self/task/" + std::to_string (tid) + "/stat"); }

long currentThreadId() { return (long) syscall (SYS_gettid); }

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Calls processBlock at real-time pace, as a host's audio callback does.
class AudioPlayer
{
public:
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 256;
    static constexpr double bpm = 130.0;

    explicit AudioPlayer (juce::AudioProcessor& p) : processor (p) {}
    ~AudioPlayer() { stop(); }

    void start()
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, blockSize);
        buffer.setSize (2, blockSize);
        running = true;
        thread = std::thread ([this] { run(); });
    }

    void stop()
    {
        if (! running.exchange (false))
            return;
        thread.join();
        processor.setPlayHead (nullptr);
    }

    long getThreadId() const { return tid.load(); }

private:
    void run()
    {
        tid = currentThreadId();
        const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto next = std::chrono::steady_clock::now();
        double phase = 0.0;
        const double samplesPerBeat = sampleRate * 60.0 / bpm;

        while (running.load())
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const double beat = std::fmod ((double) (playHead.samplePosition + i), samplesPerBeat) / samplesPerBeat;
                const auto s = (float) (0.5 * std::exp (-4.0 * beat) * std::sin (juce::MathConstants<double>::twoPi * phase));
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
                phase = std::fmod (phase + 220.0 / sampleRate, 1.0);
            }
            processor.processBlock (buffer, midi);
            playHead.samplePosition += blockSize;

            next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (next);
        }
    }

    juce::AudioProcessor& processor;
    SteadyPlayHead playHead { sampleRate, bpm };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::atomic<bool> running { false };
    std::atomic<long> tid { 0 };
    std::thread thread;
};

// The window's content: it tells when the editor has been painted for the first time.
class Holder : public juce::Component
{
public:
    void paintOverChildren (juce::Graphics&) override
    {
        if (std::exchange (painted, true) || onFirstPaint == nullptr)
            return;
        juce::MessageManager::callAsync (onFirstPaint);
    }

    std::function<void()> onFirstPaint;

private:
    bool painted = false;
};

struct Load
{
    double process = 0.0, message = 0.0, audio = 0.0;
};

// CPU shares over a stretch of wall time, from /proc.
class Stretch
{
public:
    Stretch (long messageThreadId, const AudioPlayer* audioPlayer)
        : messageThread (messageThreadId),
          player (audioPlayer),
          wallStart (juce::Time::getMillisecondCounterHiRes()),
          processStart (processCpuSeconds()),
          messageStart (threadCpuSeconds (messageThread)),
          audioStart (player != nullptr ? threadCpuSeconds (player->getThreadId()) : 0.0)
    {
    }

    Load end() const
    {
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallStart) / 1000.0;
        Load load;
        load.process = 100.0 * (processCpuSeconds() - processStart) / wall;
        load.message = 100.0 * (threadCpuSeconds (messageThread) - messageStart) / wall;
        if (player != nullptr)
            load.audio = 100.0 * (threadCpuSeconds (player->getThreadId()) - audioStart) / wall;
        return load;
    }

private:
    long messageThread;
    const AudioPlayer* player;
    double wallStart, processStart, messageStart, audioStart;
};

int milliseconds (double seconds) { return (int) std::lround (seconds * 1000.0); }
} // namespace

int main (int argc, char** argv)
{
    const double restSeconds = argc > 1 ? std::atof (argv[1]) : 10.0;
    const double audioSeconds = argc > 2 ? std::atof (argv[2]) : 10.0;
    if (! (restSeconds > 0.0 && restSeconds <= 600.0) || ! (audioSeconds > 0.0 && audioSeconds <= 600.0))
    {
        std::fprintf (stderr, "usage: %s [seconds at rest] [seconds with audio], each 0 .. 600\n", argv[0]);
        return 2;
    }
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "%s: no DISPLAY; run it through bench/editor.sh\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    const long messageThread = currentThreadId();
    auto& messageManager = *juce::MessageManager::getInstance();

    auto processor = std::make_unique<GranularEffectAudioProcessor>();
    auto holder = std::make_unique<Holder>();
    std::printf ("editor_start_cpu_s %7.3f\n", processCpuSeconds());
    std::fflush (stdout);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    AudioPlayer player (*processor);
    std::optional<Stretch> stretch;
    int status = 0;

    // The measurements follow each other on timers, so the message loop sleeps between events
    // as a host's does (a loop that polls would cost more than the window at rest).
    const auto finish = [&] (int result)
    {
        status = result;
        player.stop();
        messageManager.stopDispatchLoop();
    };
    const auto afterAudio = [&]
    {
        const auto load = stretch->end();
        std::printf ("audio_cpu_pct     %8.2f\n", load.process);
        std::printf ("audio_message_pct %8.2f\n", load.message);
        std::printf ("audio_dsp_pct     %8.2f\n", load.audio);
        std::printf ("rss_mb            %8.1f\n", residentMegabytes());
        std::fflush (stdout);
        finish (0);
    };
    const auto afterRest = [&]
    {
        const auto load = stretch->end();
        std::printf ("rest_cpu_pct      %8.2f\n", load.process);
        std::printf ("rest_message_pct  %8.2f\n", load.message);
        std::fflush (stdout);

        player.start();
        // Whatever the first blocks start (the displays filling) is not the steady state.
        juce::Timer::callAfterDelay (1000, [&]
        {
            stretch.emplace (messageThread, &player);
            juce::Timer::callAfterDelay (milliseconds (audioSeconds), afterAudio);
        });
    };
    holder->onFirstPaint = [&]
    {
        std::printf ("open_cpu_s        %8.3f\n", processCpuSeconds());
        std::printf ("open_rss_mb       %8.1f\n", residentMegabytes());
        std::fflush (stdout);

        // Whatever settles after opening (deferred layout, first decays) is not rest.
        juce::Timer::callAfterDelay (1000, [&]
        {
            stretch.emplace (messageThread, nullptr);
            juce::Timer::callAfterDelay (milliseconds (restSeconds), afterRest);
        });
    };
    juce::Timer::callAfterDelay (120000, [&]
    {
        std::fprintf (stderr, "the measurements did not end within two minutes\n");
        finish (1);
    });

    holder->setSize (editor->getWidth(), editor->getHeight());
    holder->addAndMakeVisible (*editor);
    holder->setOpaque (true);
    holder->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    holder->setVisible (true);

    messageManager.runDispatchLoop();

    holder->removeFromDesktop();
    editor.reset();
    holder.reset();
    processor.reset();
    return status;
}
