// Renders stereo noise through the processor in 256-sample host blocks, for counting the
// instructions processBlock costs (bench/instructions.sh runs it under callgrind).
//   vortelle_render_case <case> <sample rate> <seconds>
// case: "default", or the place of a built-in profile in the catalogue (0 ..).
#include <juce_events/juce_events.h>

#include "bench/BuiltInProfiles.h"
#include "bench/tools/NoiseRender.h"
#include "core/PluginProcessor.h"

#include <cstdio>

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <default|profile index> <sample rate> <seconds>\n", argv[0]);
        return 2;
    }

    const juce::String which (argv[1]);
    const double sampleRate = juce::String (argv[2]).getDoubleValue();
    const double seconds = juce::String (argv[3]).getDoubleValue();
    if (! (sampleRate >= 8000.0 && sampleRate <= 384000.0) || ! (seconds > 0.0 && seconds <= 600.0))
    {
        std::fprintf (stderr, "sample rate 8000 .. 384000 and seconds 0 .. 600\n");
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    GranularEffectAudioProcessor processor;

    if (which != "default")
    {
        const auto profiles = BuiltInProfile::all();

        const int index = which.getIntValue();
        if (! which.containsOnly ("0123456789") || index >= (int) profiles.size())
        {
            std::fprintf (stderr, "no built-in profile %s (0 .. %d)\n", argv[1], (int) profiles.size() - 1);
            return 2;
        }
        processor.modeBrowserModel.findAndLoad (profiles[(size_t) index].folder, profiles[(size_t) index].name, false);
        std::printf ("%s\n", profiles[(size_t) index].name.toRawUTF8());
    }
    else
    {
        std::printf ("defaults\n");
    }

    processor.prepareToPlay (sampleRate, 256);
    const long samples = renderNoise (processor, sampleRate, seconds);

    std::printf ("%ld\n", samples);
    return 0;
}
