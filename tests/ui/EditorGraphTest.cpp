/*
 * Plays a tone through the processor for a minute with no editor open, then reopens the editor and
 * checks that the graph takes at most one FIFO of audio and draws the wet waveform again. The
 * fixture stands in for the host: play() fills the buffer, runs processBlock and moves the play
 * head forward. Painting is what drains the feed here, so the test alternates play() with a new
 * PaintedImage and counts coloured pixels in the result.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <cmath>
#include <memory>

namespace
{
// A host playing at 130 BPM from the start.
struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        const double seconds = (double) samplePosition / sampleRate;
        info.setIsPlaying (true);
        info.setBpm (130.0);
        info.setTimeInSamples (samplePosition);
        info.setTimeInSeconds (seconds);
        // Quarter notes since the start: one second at 130 BPM gives 130 / 60, about 2.17.
        info.setPpqPosition (seconds * 130.0 / 60.0);
        return info;
    }

    static constexpr double sampleRate = 48000.0;
    long long samplePosition = 0;
};

struct PlayingProcessor : ::testing::Test
{
    PlayingProcessor()
    {
        processor.setPlayHead (&host);
        processor.prepareToPlay (PlayingHost::sampleRate, blockSize);
    }

    ~PlayingProcessor() override
    {
        // The processor holds a plain pointer to host, so it is taken back before either is
        // destroyed.
        processor.setPlayHead (nullptr);
        processor.releaseResources();
    }

    // A 220 Hz tone, as the host would hand it over block by block.
    void play (double seconds)
    {
        // Rounds up to whole blocks: 1/60 s is 800 samples or 3.125 blocks, so 4 are played.
        const auto blocks = (int) std::ceil (seconds * PlayingHost::sampleRate / blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto v = 0.5f * (float) std::sin (phase);
                phase += 2.0 * juce::MathConstants<double>::pi * 220.0 / PlayingHost::sampleRate;
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }
            processor.processBlock (buffer, midi);
            // Moves on after the block, so getPosition() gives the block's first sample while it
            // is processed.
            host.samplePosition += blockSize;
        }
    }

    // Pixels in the profile's colour in the graph's middle band, below the curve.
    static int waveformPixels (const PaintedImage& painted)
    {
        int count = 0;
        for (float y = 1166.0f; y < 1842.0f; y += 12.0f)
            for (float x = 200.0f; x < 3500.0f; x += 12.0f)
            {
                const auto c = painted.at (x, y);
                // Greys have equal red and green and count nothing; red must lead by more than 40.
                count += (int) c.getRed() - (int) c.getGreen() > 40 ? 1 : 0;
            }
        return count;
    }

    static constexpr int blockSize = 256;
    PlayingHost host;
    GranularEffectAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
    double phase = 0.0;
};
} // namespace

TEST_F (PlayingProcessor, AfterAMinuteWithTheEditorClosedTheReopenedGraphReadsOneFifoAtMostAndDraws)
{
    {
        GranularEffectAudioProcessorEditor editor (processor);
        PaintedImage first (editor.basicView, 0.175f);
    }

    play (60.0);
    auto& wetFeed = processor.wetFeed.signal;
    const auto pendingAfterAMinute = wetFeed.getPendingPairs();
    EXPECT_LT (pendingAfterAMinute, SignalWR_XY::fifoCapacity) << "the feed holds one FIFO's worth at most";

    GranularEffectAudioProcessorEditor editor (processor);
    auto& view = editor.basicView;
    PaintedImage reopened (view, 0.175f);

    EXPECT_LE (view.wetDisplay.readCount, SignalWR_XY::fifoCapacity);
    EXPECT_EQ (view.wetDisplay.readCount, view.dryDisplay.readCount);
    // With nothing pending the bound becomes 1 and 0 passes; otherwise the count must have
    // dropped.
    EXPECT_LT (wetFeed.getPendingPairs(), juce::jmax (1, pendingAfterAMinute)) << "the first paint took what was waiting";

    // A few frames of fresh audio later the wet waveform shows in the graph.
    for (int frame = 0; frame < 30; ++frame)
    {
        play (1.0 / 60.0);
        PaintedImage next (view, 0.175f);
        if (waveformPixels (next) > 20)
            return;
    }
    ADD_FAILURE() << "no waveform in the reopened graph";
}
