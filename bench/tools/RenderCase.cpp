// Renders stereo noise in 256-sample blocks through the processor or the grain engine alone, for
// counting the instructions a case costs (bench/instructions.sh runs it under callgrind). Two
// seconds first fill the history and bring the live grains to their steady number; only the
// render that follows them runs inside renderMeasuredSeconds, the function callgrind counts.
//   vortelle_render_case <case> <sample rate> <seconds>
// case: "default", the place of a built-in profile in the catalogue (0 ..), "densest" (the grain
// engine at its densest setting, correlation search at full quality) or "alleffects" (the grain
// engine with all four optional effects at 8 voices of the largest grains).
// Prints the case's name, the number of samples measured, then a hash of every output sample of
// the whole render (warm-up included), so that a change meant to keep the sound can be held
// against the build it started from, case by case.
#include <juce_events/juce_events.h>

#include "bench/BuiltInProfiles.h"
#include "bench/HeaviestEffects.h"
#include "bench/tools/NoiseBatches.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using BlockRender = std::function<void (juce::AudioBuffer<float>&)>;

// FNV-1a over the bits of every sample, channel after channel, block after block.
struct OutputHash
{
    uint64_t value = 14695981039346656037ull;

    void add (const juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                uint32_t bits;
                const float sample = block.getSample (ch, i);
                std::memcpy (&bits, &sample, sizeof (bits));
                for (int byte = 0; byte < 4; ++byte)
                {
                    value ^= (bits >> (8 * byte)) & 0xffu;
                    value *= 1099511628211ull;
                }
            }
    }
};

long renderBlocks (const BlockRender& render, long firstBlock, long blocks, OutputHash& hash)
{
    juce::AudioBuffer<float> noise (2, 256);
    for (long b = firstBlock; b < firstBlock + blocks; ++b)
    {
        testsignals::fillNoise (noise, (uint32_t) b + 1);
        render (noise);
        hash.add (noise);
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
long renderMeasuredBlocks (const BlockRender& render, long firstBlock, long blocks, OutputHash& hash)
{
    return renderNoiseInBatches (firstBlock, blocks, [&render, &hash] (std::vector<juce::AudioBuffer<float>>& batch)
                                 {
                                     const long rendered = renderMeasuredSeconds (render, batch);
                                     for (const auto& block : batch)
                                         hash.add (block);
                                     return rendered;
                                 });
}
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf (stderr, "usage: %s <default|profile index|densest|alleffects> <sample rate> <seconds>\n", argv[0]);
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

    const long warmUpBlocks = (long) std::ceil (2.0 * sampleRate / 256.0);
    const long measuredBlocks = (long) std::ceil (seconds * sampleRate / 256.0);
    OutputHash hash;
    renderBlocks (render, 0, warmUpBlocks, hash);
    std::printf ("%ld\n", renderMeasuredBlocks (render, warmUpBlocks, measuredBlocks, hash));
    std::printf ("%016" PRIx64 "\n", hash.value);
    return 0;
}
