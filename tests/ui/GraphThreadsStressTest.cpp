// The harness's time-warp graph band on the running processor, under the threads a host brings:
// the harness's audio thread renders at real-time pace with its play head playing (so both
// waveform feeds are written), a host thread restores a whole state with a different curve every
// 100 ms, and the message thread paints the band into an image, runs its timers and drags the
// curve's points as a user does. Also built with ThreadSanitizer (scripts/test.sh), where any
// data race on the feeds or the curve fails the run.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/ui/harness/GraphPanel.h"
#include "tests/ui/harness/HarnessAudioThread.h"
#include "tests/ui/harness/HarnessContext.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

namespace
{
struct HostCurve
{
    std::vector<Point> points;
    float quantisation;
};

// Curves of different lengths and shapes (tensions, vertical steps, many points), each with its
// own grid, so that a restore changes what every part of the graph draws.
std::vector<HostCurve> hostCurves()
{
    std::vector<Point> zigzag;
    for (int i = 0; i <= 40; ++i)
        zigzag.push_back ({ i / 40.0, (i % 2) == 0 ? 0.1 : 0.9, (i % 3) * 0.3 - 0.3 });

    return {
        { { { 0.0, 0.0, 0.0 }, { 0.5, 1.0, 0.0 }, { 1.0, 0.0, 0.0 } }, 0.0f },
        { { { 0.0, 1.0, 0.0 }, { 0.25, 0.2, 0.5 }, { 0.5, 0.8, -0.5 }, { 0.75, 0.1, 0.3 }, { 1.0, 1.0, 0.0 } }, 0.5f },
        { { { 0.0, 0.0, 0.0 }, { 0.3, 0.0, 0.0 }, { 0.3, 0.6, 0.0 }, { 0.7, 0.6, 0.0 }, { 0.7, 1.0, 0.0 }, { 1.0, 1.0, 0.0 } }, 0.25f },
        { zigzag, 1.0f },
    };
}

juce::MemoryBlock stateWith (GranularEffectAudioProcessor& processor, const HostCurve& curve)
{
    processor.parameters.timeWarp.formula.setPoints (curve.points);
    static_cast<juce::AudioProcessorParameter&> (*processor.parameters.timeWarpQuantization).setValueNotifyingHost (curve.quantisation);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

juce::Point<float> pointOnScreen (GraphPanel& panel, int index)
{
    const auto words = juce::StringArray::fromTokens (panel.probe ("at", juce::String (index)).value_or ("0 0"), " ", "");
    return { words[0].getFloatValue(), words[1].getFloatValue() };
}
} // namespace

TEST (GraphThreads, HostRestoresAudioFeedsPaintsAndDragsOfTheGraphRunTogetherSafely)
{
    GranularEffectAudioProcessor processor;
    std::vector<juce::MemoryBlock> states;
    for (const auto& curve : hostCurves())
        states.push_back (stateWith (processor, curve));

    // As the harness's "graph" entry builds it, at the harness's default window scale.
    HarnessContext context (processor);
    GraphPanel panel (context);
    panel.setBounds (0, 0, GraphPanel::designWidth, GraphPanel::designHeight);
    constexpr float scale = 652.0f / (float) GraphPanel::designWidth;
    MouseSynth mouse (panel);

    HarnessAudioThread audio (processor);
    audio.start();

    std::atomic<bool> stop { false };
    std::atomic<int> restores { 0 };
    int paints = 0, drags = 0;
    std::thread host ([&]
    {
        for (size_t i = 0; ! stop.load(); ++i)
        {
            const auto& state = states[i % states.size()];
            processor.setStateInformation (state.getData(), (int) state.getSize());
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
    });

    // A few seconds, and on a loaded machine (paints are slow under ThreadSanitizer) until a few
    // paints, ten restores and a hundred audio blocks have happened, each landing between or during paints and drags.
    const auto start = std::chrono::steady_clock::now();
    const auto enough = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        return elapsed > std::chrono::seconds (60)
            || (elapsed > std::chrono::seconds (3) && paints >= 5 && restores.load() >= 10
                && audio.getBlocksRendered() > 100);
    };
    std::vector<float> playheads;
    while (! enough())
    {
        PaintedImage painted (panel, scale);
        ++paints;
        playheads.push_back (processor.wetFeed.signal.lastPhase.load());

        // A point between the ends, dragged up and down across the grid.
        const auto from = pointOnScreen (panel, 1);
        mouse.dragAlong (from, from + juce::Point<float> (0.0f, paints % 2 == 0 ? 300.0f : -300.0f), 4);
        ++drags;

        pumpMessages (5);
    }

    stop = true;
    host.join();
    audio.stop();

    EXPECT_GE (restores.load(), 10);
    EXPECT_GE (paints, 5);
    EXPECT_GE (drags, 5);
    EXPECT_GT (audio.getBlocksRendered(), 100);
    // The play head moved between paints: the feeds were written while the graph read them.
    EXPECT_GT (std::set<float> (playheads.begin(), playheads.end()).size(), 2u);

    const auto curve = processor.parameters.timeWarp.formula.getPointsSnapshot();
    ASSERT_NE (curve, nullptr);
    ASSERT_GE (curve->size(), 2u);
    for (const auto& p : *curve)
        EXPECT_TRUE (std::isfinite (p.x) && std::isfinite (p.y) && std::isfinite (p.t));
}
