// Renders a few seconds of stereo noise through one case, for counting instructions under
// callgrind: only measuredRender() is counted, after a warm-up that fills the history and
// brings the grains to their steady number. Usage: vortelle_instruction_render <case> <rate> <seconds>
// Cases: "default", "profile:<index>", "densest", "all-effects"; "list" prints them.
#include <juce_events/juce_events.h>

#include "bench/GrainRigSeconds.h"
#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
// Both the warm-up and the measured loop step by this size and render whole blocks only, and the
// processor is prepared with it.
constexpr int blockSize = 256;

// Flattens the folders in catalogue order, so a position here is the index that "list" prints and
// "profile:<index>" takes. It holds pointers, not copies: the catalogue entries must outlive the
// result.
std::vector<const Preset*> builtInProfiles()
{
    std::vector<const Preset*> all;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            all.push_back (&entry);
    return all;
}

// The noise is made before counting starts; each block is processed in place where it lies.
__attribute__ ((noinline)) void measuredRender (const std::function<void (juce::AudioBuffer<float>&)>& process,
                                                juce::AudioBuffer<float>& noise)
{
    // A remainder shorter than a block is left out: 2 s at 44100 is 88200 samples, which gives 344
    // blocks and leaves 136 samples unrendered.
    for (int done = 0; done + blockSize <= noise.getNumSamples(); done += blockSize)
    {
        float* channels[2] = { noise.getWritePointer (0, done), noise.getWritePointer (1, done) };
        // This buffer refers to the noise's own memory, so the output overwrites the input and no
        // samples are copied inside the counted part.
        juce::AudioBuffer<float> block (channels, 2, blockSize);
        process (block);
    }
}

void run (const std::function<void (juce::AudioBuffer<float>&)>& process, int rate, double seconds)
{
    // The warm-up lasts two seconds of audio whatever length is asked for, 375 blocks at 48000.
    juce::AudioBuffer<float> warmUp (2, 2 * rate);
    testsignals::fillNoise (warmUp, 7);
    for (int done = 0; done + blockSize <= warmUp.getNumSamples(); done += blockSize)
    {
        float* channels[2] = { warmUp.getWritePointer (0, done), warmUp.getWritePointer (1, done) };
        juce::AudioBuffer<float> block (channels, 2, blockSize);
        process (block);
    }

    // The limits checked in main keep this product within int: 600 s at 384000 is 230400000. A
    // length under one block renders nothing in the measured part.
    juce::AudioBuffer<float> noise (2, (int) (seconds * rate));
    testsignals::fillNoise (noise, 11);
    // Being noinline, the callee stays a separate function that callgrind can switch counting on
    // for.
    measuredRender (process, noise);
}
}

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last, after any processor made below.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::String which = argc > 1 ? argv[1] : "default";
    const auto profiles = builtInProfiles();

    if (which == "list")
    {
        std::printf ("default\n");
        for (size_t i = 0; i < profiles.size(); ++i)
            std::printf ("profile:%d\t%s\n", (int) i, profiles[i]->name.toRawUTF8());
        std::printf ("densest\nall-effects\n");
        return 0;
    }

    const int rate = argc > 2 ? std::atoi (argv[2]) : 48000;
    const double seconds = argc > 3 ? std::atof (argv[3]) : 2.0;
    // Text that is not a number parses as 0 and is refused here. The negated form also refuses
    // NaN, for which both comparisons are false.
    if (rate < 8000 || rate > 384000 || ! (seconds > 0.0 && seconds < 600.0))
    {
        std::fprintf (stderr, "rate 8000..384000 and seconds 0..600, please\n");
        return 2;
    }

    if (which == "default" || which.startsWith ("profile:"))
    {
        GranularEffectAudioProcessor processor;
        if (which != "default")
        {
            // Text without leading digits reads as 0, so "profile:" alone picks the first profile.
            const int index = which.fromFirstOccurrenceOf (":", false, false).getIntValue();
            if (index < 0 || index >= (int) profiles.size())
            {
                std::fprintf (stderr, "no profile %d\n", index);
                return 2;
            }
            processor.setModeState (profiles[(size_t) index]->name, profiles[(size_t) index]->data);
        }
        processor.prepareToPlay (rate, blockSize);
        juce::MidiBuffer midi;
        run ([&] (juce::AudioBuffer<float>& block) { processor.processBlock (block, midi); }, rate, seconds);
        return 0;
    }

    if (which == "densest" || which == "all-effects")
    {
        GrainRig rig (rate);
        if (which == "densest")
            rig.setDensest();
        else
            setHeaviestEffects (rig);
        // The rig is driven without the processor, so denormals are flushed here, for the warm-up
        // as well.
        const juce::ScopedNoDenormals noDenormals;
        run ([&] (juce::AudioBuffer<float>& block) { rig.renderChunk (block); }, rate, seconds);
        return 0;
    }

    // Reached only with a valid rate and length, since those are checked before the case name.
    std::fprintf (stderr, "unknown case %s (try list)\n", which.toRawUTF8());
    return 2;
}
