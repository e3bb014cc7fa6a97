// Resident memory one processor instance costs: after construction (what a host pays for
// loading it), after prepareToPlay, and after rendering stereo noise at its defaults. The
// first instance also pays for what every instance shares (the framework, the built-in
// catalogues), so a second instance is measured the same way beside it.
//   vortelle_memory_footprint [sample rate] [seconds of audio]
#include <juce_events/juce_events.h>

#include "bench/tools/NoiseRender.h"
#include "core/PluginProcessor.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>
#include <unistd.h>

namespace
{
double residentMegabytes()
{
    // The second field of statm: pages resident in memory.
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

void measureInstance (const char* title, double sampleRate, double seconds,
                      std::vector<std::unique_ptr<GranularEffectAudioProcessor>>& keep)
{
    const double before = residentMegabytes();
    keep.push_back (std::make_unique<GranularEffectAudioProcessor>());
    auto& processor = *keep.back();
    const double loaded = residentMegabytes();

    processor.prepareToPlay (sampleRate, 256);
    const double prepared = residentMegabytes();

    renderNoise (processor, sampleRate, seconds);
    const double played = residentMegabytes();

    std::printf ("%-16s %10.2f %14.2f %14.2f\n", title, loaded - before, prepared - before, played - before);
}
}

int main (int argc, char** argv)
{
    const double sampleRate = argc > 1 ? juce::String (argv[1]).getDoubleValue() : 48000.0;
    const double seconds = argc > 2 ? juce::String (argv[2]).getDoubleValue() : 1.0;
    if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0) || ! (seconds >= 0.0 && seconds <= 600.0))
    {
        std::fprintf (stderr, "usage: %s [sample rate 8000 .. 384000] [seconds 0 .. 600]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    // The two rings of the history: two channels of 32-bit samples each.
    const double histories = 2.0 * 2.0 * 4.0 * CircularBuffer::lengthForSampleRate ((int) sampleRate) / (1024.0 * 1024.0);
    std::printf ("resident MB added by one instance at %.0f Hz (histories %.2f MB, target %.2f MB)\n",
                 sampleRate, histories, histories + 5.0);
    std::printf ("%-16s %10s %14s %14s\n", "instance", "loaded", "prepared", juce::String (seconds, 1).toRawUTF8());

    std::vector<std::unique_ptr<GranularEffectAudioProcessor>> instances;
    measureInstance ("first", sampleRate, seconds, instances);
    measureInstance ("second", sampleRate, seconds, instances);
    return 0;
}
