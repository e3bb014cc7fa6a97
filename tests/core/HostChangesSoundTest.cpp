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

// The largest change from one sample to the next in [from, to) of either channel.
float largestStep (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = std::max (1, from); i < std::min (to, buffer.getNumSamples()); ++i)
            largest = std::max (largest, std::abs (buffer.getSample (ch, i) - buffer.getSample (ch, i - 1)));
    return largest;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return largest;
}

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
            EXPECT_LT (largestDifference (out, reference, 0, drums.getNumSamples()), 1.0e-6f);
        }
    }
}
