#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <functional>

// What a host's jumps and block sizes do to the sound: rendered through the whole processor,
// each change measured by its largest sample step against the signal's own.
namespace
{
// A change made at this sample lands on a block boundary for every block size of the tables.
constexpr int changeAt = 17 * 256 * 10;

using testsignals::largestDifference;
using testsignals::largestStep;

using Change = std::function<void (GranularEffectAudioProcessor&)>;

// A fresh processor set up by `setUp`, fed `input` in host blocks of blockSize; `change` runs
// between the blocks at changeAt.
juce::AudioBuffer<float> render (const Change& setUp, const juce::AudioBuffer<float>& input, double sampleRate, int blockSize,
                                 const Change& change = {})
{
    GranularEffectAudioProcessor processor;
    setUp (processor);
    processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < output.getNumSamples(); pos += blockSize)
    {
        if (pos == changeAt && change)
            change (processor);
        const int n = juce::jmin (blockSize, output.getNumSamples() - pos);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, pos, n);
        processor.processBlock (view, midi);
    }
    return output;
}

void set (MPF* parameter, float value)
{
    parameter->setValueNotifyingHost (value);
}

// The plainest profile with the graph's warp and the fourth macro at 0: grains replay the input
// as it came.
void cleanWarp (GranularEffectAudioProcessor& processor)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    set (processor.parameters.positionDelayBeatsAmount, 0.0f);
    set (processor.parameters.macro4Amount, 0.0f);
}

juce::AudioBuffer<float> sine (double frequency, float amplitude, double seconds, double sampleRate = 44100.0)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillSine (buffer, frequency, sampleRate, amplitude);
    return buffer;
}
}

// A band edge moved from one end of its range to the other glides there: no step larger than
// twice the sine's own, in any block size, and once there it sounds as if it had always been set.
TEST (HostChangesSound, BandEdgeJumpsGlideWithoutAStepAndSettleOnTheNewEdge)
{
    struct Case
    {
        const char* what;
        MPF* Parameters::* edge;
        float from, to, wetMix;
    };
    const Case cases[] = {
        { "high edge up, wet", &Parameters::bandsplitHighCutoff, 0.3f, 1.0f, 1.0f },
        { "high edge up, dry", &Parameters::bandsplitHighCutoff, 0.3f, 1.0f, 0.0f },
        { "high edge down, wet", &Parameters::bandsplitHighCutoff, 1.0f, 0.3f, 1.0f },
        { "low edge up, wet", &Parameters::bandsplitLowCutoff, 0.0f, 1.0f, 1.0f },
        { "low edge down, dry", &Parameters::bandsplitLowCutoff, 1.0f, 0.0f, 0.0f },
    };

    const auto input = sine (440.0, 0.25f, 2.0);
    const float ownStep = largestStep (input, 1, input.getNumSamples());

    for (const auto& c : cases)
    {
        const auto setUp = [&c] (float edge)
        {
            return [&c, edge] (GranularEffectAudioProcessor& p)
            {
                cleanWarp (p);
                set (p.parameters.wetMix, c.wetMix);
                set (p.parameters.*c.edge, edge);
            };
        };
        const auto alwaysThere = render (setUp (c.to), input, 44100.0, 256);

        for (int blockSize : { 1, 17, 256 })
        {
            SCOPED_TRACE (std::string (c.what) + ", blocks of " + std::to_string (blockSize));
            const auto out = render (setUp (c.from), input, 44100.0, blockSize,
                                     [&c] (GranularEffectAudioProcessor& p) { set (p.parameters.*c.edge, c.to); });

            EXPECT_LT (largestStep (out, changeAt, changeAt + 22050), 2.0f * ownStep);
            const int end = input.getNumSamples();
            EXPECT_LT (largestDifference (out, alwaysThere, end - 4410, end), 1.0e-4f);
        }
    }
}

// A wet mix jump glides over a fixed time: hosts that cut blocks at automation points render
// 1-sample blocks, and a ramp over one sub-block is then no ramp.
TEST (HostChangesSound, WetMixJumpsGlideInEveryBlockSize)
{
    const auto input = sine (440.0, 0.25f, 1.5);

    for (const auto [from, to] : { std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 1.0f } })
        for (int blockSize : { 1, 17, 256 })
        {
            SCOPED_TRACE ("wet mix " + std::to_string (from) + " to " + std::to_string (to) + ", blocks of " + std::to_string (blockSize));
            const auto out = render ([from] (GranularEffectAudioProcessor& p)
                                     {
                                         cleanWarp (p);
                                         set (p.parameters.pitch, 0.75f); // an octave up
                                         set (p.parameters.wetMix, from);
                                     },
                                     input, 44100.0, blockSize,
                                     [to] (GranularEffectAudioProcessor& p) { set (p.parameters.wetMix, to); });

            const float steady = std::max (largestStep (out, changeAt - 22050, changeAt),
                                           largestStep (out, changeAt + 22050, out.getNumSamples()));
            EXPECT_LT (largestStep (out, changeAt, changeAt + 22050), 2.0f * steady);
        }
}

// An offline bounce and real-time playback cut the same audio into different blocks; with the
// feedback on, a difference of one rounding where a block begins comes back through the history
// and moves the grains' starts, so the two would sound different. Every rate and block size
// gives what blocks of 256 give.
TEST (HostChangesSound, FeedbackSoundsTheSameWhereverTheHostCutsItsBlocks)
{
    const auto setUp = [] (GranularEffectAudioProcessor& p)
    {
        p.modeBrowserModel.findAndLoad ("v2", "CleanWarp2", false);
        set (p.parameters.feedback, 0.7f);
    };

    for (const double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        // Long enough for the repeats to come back through the history several times.
        juce::AudioBuffer<float> drums (2, (int) (0.6 * sampleRate));
        testsignals::fillDrumLoop (drums, sampleRate, 130.0, 0.5f);
        const auto reference = render (setUp, drums, sampleRate, 256);

        for (const int blockSize : { 1, 17, 4096 })
        {
            SCOPED_TRACE (std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (blockSize));
            const auto out = render (setUp, drums, sampleRate, blockSize);
            EXPECT_EQ (largestDifference (out, reference, 0, drums.getNumSamples()), 0.0f);
        }
    }
}

// The same for every built-in profile without feedback, where the voices' rates, the voice
// count, the grains' effects and their pitch glides are what could follow the block starts: an
// LFO moves the rate in FLANGE WARP, FAUXCODER's grains shift and filter, and FilterVerb2's
// grains glide in pitch. All give the same bits but FilterVerb2: a glide takes its ends from the
// grain's phases in single precision, whose roundings differ with where a chunk's window
// begins, a few millionths.
TEST (HostChangesSound, EveryProfileSoundsTheSameWhereverTheHostCutsItsBlocks)
{
    const struct
    {
        const char* folder;
        const char* name;
        float tolerance;
    } profiles[] = {
        { "RELEASE", "FLANGE WARP", 0.0f }, { "RELEASE", "CLEAN WARP", 0.0f }, { "RELEASE", "DEGRADE WARP", 0.0f },
        { "RELEASE", "FILTER SPAM", 0.0f }, { "RELEASE", "HARMO-NICER", 0.0f }, { "RELEASE", "FAUXCODER", 0.0f },
        { "RELEASE", "LO-FIZZLY", 0.0f },   { "v2", "FilterVerb2", 5.0e-6f },  { "v2", "CleanWarp2", 0.0f },
    };

    for (const double sampleRate : { 44100.0, 48000.0 })
    {
        juce::AudioBuffer<float> drums (2, (int) (0.5 * sampleRate));
        testsignals::fillDrumLoop (drums, sampleRate, 130.0, 0.5f);

        for (const auto& profile : profiles)
        {
            const auto setUp = [&profile] (GranularEffectAudioProcessor& p) { p.modeBrowserModel.findAndLoad (profile.folder, profile.name, false); };
            const auto reference = render (setUp, drums, sampleRate, 256);

            for (const int blockSize : { 1, 17, 4096 })
            {
                SCOPED_TRACE (std::string (profile.name) + " at " + std::to_string ((int) sampleRate) + " Hz, blocks of " + std::to_string (blockSize));
                const auto out = render (setUp, drums, sampleRate, blockSize);
                EXPECT_LE (largestDifference (out, reference, 0, drums.getNumSamples()), profile.tolerance);
            }
        }
    }
}

// Grains that carry their own effects (FAUXCODER's frequency shift, the moving band-passes),
// with the feedback on, at the highest common rate: the 1-sample blocks hosts hand over at
// automation points give the bits of blocks of 512. A rounding where a block begins comes back
// through the history and grows, within a second or two, into another sound.
TEST (HostChangesSound, PerGrainEffectsWithFeedbackSoundTheSameInOneSampleBlocks)
{
    constexpr double sampleRate = 192000.0;
    juce::AudioBuffer<float> drums (2, (int) (0.25 * sampleRate));
    testsignals::fillDrumLoop (drums, sampleRate, 130.0, 0.5f);

    for (const char* name : { "FAUXCODER", "LO-FIZZLY", "DEGRADE WARP", "FILTER SPAM" })
    {
        SCOPED_TRACE (name);
        const auto setUp = [name] (GranularEffectAudioProcessor& p)
        {
            p.modeBrowserModel.findAndLoad ("RELEASE", name, false);
            set (p.parameters.feedback, 0.7f);
        };
        const auto reference = render (setUp, drums, sampleRate, 512);
        EXPECT_EQ (largestDifference (render (setUp, drums, sampleRate, 1), reference, 0, drums.getNumSamples()), 0.0f);
    }
}

// Every other coefficient a host or a profile can jump glides too: the feedback's gain, the
// ping-pong balance it sets, the feedback delay and the history limiter's ceiling. A jump from
// one end to the other stays below twice the largest step of the sound before or after it, in
// every block size, for as long as the repeats it changes take to come back.
TEST (HostChangesSound, FeedbackAndCeilingJumpsGlideInEveryBlockSize)
{
    struct Case
    {
        const char* what;
        Change setUp, change;
    };
    const auto feedback = [] (float v) { return [v] (GranularEffectAudioProcessor& p) { set (p.parameters.feedback, v); }; };
    const auto with = [] (std::initializer_list<Change> changes)
    {
        return [changes = std::vector<Change> (changes)] (GranularEffectAudioProcessor& p)
        {
            cleanWarp (p);
            for (const auto& c : changes)
                c (p);
        };
    };
    const auto pingPong = [] (bool on) { return [on] (GranularEffectAudioProcessor& p) { p.parameters.pingPong->setValueNotifyingHost (on ? 1.0f : 0.0f); }; };
    const auto macro3 = [] (float v) { return [v] (GranularEffectAudioProcessor& p) { set (p.parameters.macro3Amount, v); }; };
    const auto ceiling = [] (float v) { return [v] (GranularEffectAudioProcessor& p) { set (p.parameters.limiter1ThresholdDb, v); }; };

    // Upwards a jump is measured to half way: at full feedback the repeats build up until the
    // history's limiter holds them, and their own steps would hide the jump's.
    const Case cases[] = {
        { "Feedback 1 to 0", with ({ feedback (1.0f) }), feedback (0.0f) },
        { "Feedback 0 to 0.5", with ({ feedback (0.0f) }), feedback (0.5f) },
        { "ping-pong, Feedback 1 to 0", with ({ pingPong (true), feedback (1.0f) }), feedback (0.0f) },
        { "ping-pong, Feedback 0 to 0.5", with ({ pingPong (true), feedback (0.0f) }), feedback (0.5f) },
        { "ping-pong switched on at Feedback 0.5", with ({ feedback (0.5f) }), pingPong (true) },
        // This profile's third macro sets the feedback time.
        { "feedback time shortest to longest", with ({ feedback (0.7f), macro3 (0.0f) }), macro3 (1.0f) },
        { "feedback time longest to shortest", with ({ feedback (0.7f), macro3 (1.0f) }), macro3 (0.0f) },
        { "history ceiling 0 dB to -20 dB", with ({ ceiling (1.0f) }), ceiling (0.0f) },
        { "history ceiling -20 dB to 0 dB", with ({ ceiling (0.0f) }), ceiling (1.0f) },
    };

    // Long enough for a repeat at the longest feedback time to come back after the change.
    const auto input = sine (440.0, 0.25f, 3.2);
    const int end = input.getNumSamples();

    for (const auto& c : cases)
    {
        // The sound after the change is measured where it had the new setting from the start:
        // a late stretch of the changed render could still carry its own click, come round again.
        const auto alwaysThere = render ([&c] (GranularEffectAudioProcessor& p) { c.setUp (p); c.change (p); }, input, 44100.0, 256);

        for (int blockSize : { 1, 17, 256 })
        {
            SCOPED_TRACE (std::string (c.what) + ", blocks of " + std::to_string (blockSize));
            const auto out = render (c.setUp, input, 44100.0, blockSize, c.change);

            const float steady = std::max (largestStep (out, changeAt - 22050, changeAt), largestStep (alwaysThere, changeAt, end));
            EXPECT_LT (largestStep (out, changeAt, end), 2.0f * steady);
        }
    }
}
