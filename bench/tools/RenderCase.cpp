// Renders stereo noise in 256-sample blocks through the processor or the grain engine alone, for
// counting the instructions a case costs (bench/instructions.sh runs it under callgrind). Two
// seconds first fill the history and bring the live grains to their steady number; only the
// render that follows them runs inside renderMeasuredSeconds, the function callgrind counts.
//   vortelle_render_case <case> <sample rate> <seconds> [hash]
// case: "default", the place of a built-in profile in the catalogue (0 ..), "densest" (the grain
// engine at its densest setting, correlation search at full quality) or "alleffects" (the grain
// engine with all four optional effects at 8 voices of the largest grains). With "hash", a third
// line gives a 64-bit hash (FNV-1a over 32-bit words) of the bits of every output sample, warm-up included, so that
// two builds can be shown to render the same bits; it is counted, so it is left out for counts.
#include <juce_events/juce_events.h>

#include "bench/BuiltInProfiles.h"
#include "bench/HeaviestEffects.h"
#include "bench/tools/NoiseBatches.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using BlockRender = std::function<void (juce::AudioBuffer<float>&)>;

long renderBlocks (const BlockRender& render, long firstBlock, long blocks)
{
    juce::AudioBuffer<float> noise (2, 256);
    for (long b = firstBlock; b < firstBlock + blocks; ++b)
    {
        testsignals::fillNoise (noise, (uint32_t) b + 1);
        render (noise);
    }
    return blocks * 256;
}

// Kept out of line under its own name: instructions.sh counts what runs inside it, and only the
// processing, so the input blocks are made before it is called.
__attribute__ ((noinline)) long renderMeasuredSeconds (const BlockRender& render, std::vector<juce::AudioBuffer<float>>& blocks)
{
    for (auto& block : blocks)
        render (block);
    return (long) blocks.size() * 256;
}

// The same noise as renderBlocks, made a batch at a time so that a long render needs little memory.
long renderMeasuredBlocks (const BlockRender& render, long firstBlock, long blocks)
{
    return renderNoiseInBatches (firstBlock, blocks, [&render] (std::vector<juce::AudioBuffer<float>>& batch)
                                 { return renderMeasuredSeconds (render, batch); });
}
}

int main (int argc, char** argv)
{
    const bool hashOutput = argc == 5 && juce::String (argv[4]) == "hash";
    if (argc != 4 && ! hashOutput)
    {
        std::fprintf (stderr, "usage: %s <default|profile index|densest|alleffects> <sample rate> <seconds> [hash]\n", argv[0]);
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
    // As in the processor, which renders with denormals flushed.
    const juce::ScopedNoDenormals noDenormals;
    std::unique_ptr<GranularEffectAudioProcessor> processor;
    std::unique_ptr<GrainRig> rig;
    juce::MidiBuffer midi;
    BlockRender render;

    if (which == "densest" || which == "alleffects")
    {
        rig = std::make_unique<GrainRig> ((int) sampleRate);
        if (which == "densest")
            rig->setDensest();
        else
            setHeaviestEffects (*rig);
        render = [&rig] (juce::AudioBuffer<float>& block) { rig->renderChunk (block); };
        std::printf ("%s\n", which.toRawUTF8());
    }
    else
    {
        processor = std::make_unique<GranularEffectAudioProcessor>();
        if (which != "default")
        {
            const auto profiles = BuiltInProfile::all();

            const int index = which.getIntValue();
            if (! which.containsOnly ("0123456789") || index >= (int) profiles.size())
            {
                std::fprintf (stderr, "no built-in profile %s (0 .. %d)\n", argv[1], (int) profiles.size() - 1);
                return 2;
            }
            processor->modeBrowserModel.findAndLoad (profiles[(size_t) index].folder, profiles[(size_t) index].name, false);
            std::printf ("%s\n", profiles[(size_t) index].name.toRawUTF8());
        }
        else
        {
            std::printf ("defaults\n");
        }
        processor->prepareToPlay (sampleRate, 256);
        render = [&processor, &midi] (juce::AudioBuffer<float>& block) { processor->processBlock (block, midi); };
    }

    std::uint64_t hash = 14695981039346656037ull;
    if (hashOutput)
        render = [inner = render, &hash] (juce::AudioBuffer<float>& block)
        {
            inner (block);
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    hash = (hash ^ std::bit_cast<std::uint32_t> (block.getSample (ch, i))) * 1099511628211ull;
        };

    const long warmUpBlocks = (long) std::ceil (2.0 * sampleRate / 256.0);
    const long measuredBlocks = (long) std::ceil (seconds * sampleRate / 256.0);
    renderBlocks (render, 0, warmUpBlocks);
    std::printf ("%ld\n", renderMeasuredBlocks (render, warmUpBlocks, measuredBlocks));
    if (hashOutput)
        std::printf ("%016" PRIx64 "\n", hash);
    return 0;
}
