#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <functional>
#include <memory>
#include <string>

// Every value that glides (gains, the wet mix, the band edges, the history limiter's pre-gain
// and ceiling, the feedback and its balance, the bypass) starts from the value in force when
// audio starts: a state restored or a preset loaded before playback is heard from the first
// sample, not reached by a glide from a default or from the value before a stop.
namespace
{
using Change = std::function<void (GranularEffectAudioProcessor&)>;

constexpr double sampleRate = 48000.0;
constexpr int silence = 12288; // long enough for every glide to settle
constexpr int heard = 4800;    // the first 100 ms of sound

// CLEAN WARP with the graph's warp at 0: grains replay the input as it came.
std::unique_ptr<GranularEffectAudioProcessor> cleanWarp()
{
    auto processor = std::make_unique<GranularEffectAudioProcessor>();
    processor->modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    processor->parameters.positionDelayBeatsAmount->setValueNotifyingHost (0.0f);
    processor->parameters.macro4Amount->setValueNotifyingHost (0.0f);
    return processor;
}

void start (GranularEffectAudioProcessor& processor)
{
    processor.setPlayConfigDetails (2, 2, sampleRate, 256);
    processor.prepareToPlay (sampleRate, 256);
}

void play (GranularEffectAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += 256)
    {
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, pos, std::min (256, buffer.getNumSamples() - pos));
        processor.processBlock (view, midi);
    }
}

juce::AudioBuffer<float> tone()
{
    juce::AudioBuffer<float> buffer (2, heard);
    testsignals::fillSine (buffer, 440.0, sampleRate, 0.25f);
    return buffer;
}

// Silence played, playback stopped, `between` done while stopped, playback started again with
// the tone: what the restart sounds like.
juce::AudioBuffer<float> restarted (const Change& before, const Change& between)
{
    auto processor = cleanWarp();
    before (*processor);
    start (*processor);
    juce::AudioBuffer<float> quiet (2, silence);
    quiet.clear();
    play (*processor, quiet);
    processor->releaseResources();
    between (*processor);
    start (*processor);
    auto sound = tone();
    play (*processor, sound);
    return sound;
}

juce::AudioBuffer<float> fresh (const Change& beforeStart, const Change& afterStart)
{
    auto processor = cleanWarp();
    beforeStart (*processor);
    start (*processor);
    afterStart (*processor);
    auto sound = tone();
    play (*processor, sound);
    return sound;
}

Change setting (MPF* Parameters::* parameter, float value)
{
    return [parameter, value] (GranularEffectAudioProcessor& p) { (p.parameters.*parameter)->setValueNotifyingHost (value); };
}

const Change nothing = [] (GranularEffectAudioProcessor&) {};
} // namespace

// Each value restored after prepareToPlay, before the first block, sounds as if it had been
// restored before; restored while playback is stopped, it sounds at the restart as if it had
// been in force all along.
TEST (GlideStartSound, EveryGlideStartsFromTheValueInForceWhenAudioStarts)
{
    const struct
    {
        const char* what;
        Change restore;
    } cases[] = {
        { "Out Gain at -59 dB", setting (&Parameters::outGainDb, 1.0f / 70.0f) },
        { "Wet Mix at 0", setting (&Parameters::wetMix, 0.0f) },
        { "Wet Mix at 0.3", setting (&Parameters::wetMix, 0.3f) },
        { "band's low edge high", setting (&Parameters::bandsplitLowCutoff, 0.7f) },
        { "band's high edge low", setting (&Parameters::bandsplitHighCutoff, 0.2f) },
        { "history limiter pre-gain at +20 dB", setting (&Parameters::limiter1PreGainDb, 1.0f) },
        { "history limiter ceiling at -20 dB", setting (&Parameters::limiter1ThresholdDb, 0.0f) },
        { "Feedback at 1 with ping-pong", [] (GranularEffectAudioProcessor& p)
          {
              p.parameters.feedback->setValueNotifyingHost (1.0f);
              p.parameters.pingPong->setValueNotifyingHost (1.0f);
          } },
        { "bypass on", [] (GranularEffectAudioProcessor& p) { p.bypassParameter->setValueNotifyingHost (1.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        const auto restoredBefore = fresh (c.restore, nothing);
        const auto restoredAfter = fresh (nothing, c.restore);
        EXPECT_EQ (testsignals::largestDifference (restoredAfter, restoredBefore, 0, heard), 0.0f) << "restored after prepareToPlay";

        const auto allAlong = restarted (c.restore, nothing);
        const auto whileStopped = restarted (nothing, c.restore);
        EXPECT_EQ (testsignals::largestDifference (whileStopped, allAlong, 0, heard), 0.0f) << "restored while stopped";
    }
}

// A new instance given a host's state with Out Gain at -59 dB holds every sample of its first
// block at that gain, where a glide from 0 dB let the first milliseconds out 52 dB louder.
TEST (GlideStartSound, ANewInstanceRestoredAtLowOutGainIsQuietFromItsFirstSample)
{
    const auto restoredAt = [] (float outGain)
    {
        juce::MemoryBlock state;
        {
            auto source = cleanWarp();
            source->parameters.outGainDb->setValueNotifyingHost (outGain);
            source->getStateInformation (state);
        }
        GranularEffectAudioProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        start (processor);
        auto sound = tone();
        play (processor, sound);
        return sound;
    };

    const auto atZero = restoredAt (60.0f / 70.0f);
    const auto atMinus59 = restoredAt (1.0f / 70.0f);
    ASSERT_GT (atZero.getMagnitude (0, heard), 0.1f);

    const float gain = std::pow (10.0f, -59.0f / 20.0f);
    float largest = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < heard; ++i)
            largest = std::max (largest, std::abs (atMinus59.getSample (ch, i) - gain * atZero.getSample (ch, i)));
    EXPECT_LT (largest, 1.0e-6f);
}
