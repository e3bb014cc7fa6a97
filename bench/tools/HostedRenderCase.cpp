// The processor at its defaults as a host runs it: the built VST3 bundle loaded through JUCE's
// own hosting classes, stereo noise in 256-sample blocks through the hosted instance. As in
// vortelle_render_case, two seconds first fill the history, and only the render that follows runs
// inside renderMeasuredSeconds, the function bench/instructions.sh counts (case "vst3").
//   vortelle_hosted_render_case <VST3 bundle> <sample rate> <seconds>
#include <juce_audio_processors/juce_audio_processors.h>

#include "bench/tools/NoiseBatches.h"
#include "tests/host/HostedPluginLoader.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
__attribute__ ((noinline)) long renderMeasuredSeconds (juce::AudioPluginInstance& plugin, std::vector<juce::AudioBuffer<float>>& blocks,
                                                       juce::MidiBuffer& midi)
{
    for (auto& block : blocks)
        plugin.processBlock (block, midi);
    return (long) blocks.size() * 256;
}

long render (juce::AudioPluginInstance& plugin, long firstBlock, long blocks, bool measured)
{
    juce::MidiBuffer midi;
    return renderNoiseInBatches (firstBlock, blocks, [&] (std::vector<juce::AudioBuffer<float>>& batch)
    {
        if (measured)
            return renderMeasuredSeconds (plugin, batch, midi);
        for (auto& block : batch)
            plugin.processBlock (block, midi);
        return (long) batch.size() * 256;
    });
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <VST3 bundle> <sample rate> <seconds>\n", argv[0]);
        return 2;
    }

    const double sampleRate = juce::String (argv[2]).getDoubleValue();
    const double seconds = juce::String (argv[3]).getDoubleValue();
    if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0) || ! (seconds > 0.0 && seconds <= 600.0))
    {
        std::fprintf (stderr, "sample rate 8000 .. 384000 and seconds 0 .. 600\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioPluginFormatManager manager;
    juce::String error;
    auto plugin = HostedPluginLoader::load (manager, "VST3", juce::String (argv[1]), {}, sampleRate, 256, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    plugin->prepareToPlay (sampleRate, 256);
    std::printf ("defaults (VST3)\n");

    const long warmUpBlocks = (long) std::ceil (2.0 * sampleRate / 256.0);
    const long measuredBlocks = (long) std::ceil (seconds * sampleRate / 256.0);
    render (*plugin, 0, warmUpBlocks, false);
    std::printf ("%ld\n", render (*plugin, warmUpBlocks, measuredBlocks, true));
    plugin->releaseResources();
    return 0;
}
