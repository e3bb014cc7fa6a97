/*
 * Compares the tail length reported to the host with what the effect really sounds like after its
 * input stops. One test renders noise and then silence through a prepared processor and finds the
 * last audible sample; another feeds extreme settings straight to the tail calculation; the last
 * counts the notifications a host listener receives. Rendering uses a fixed tempo, so that
 * beat-based delays have the same length on each run.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "core/TailLength.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// -80 dB below full scale: the input below peaks at -6 dB.
constexpr float audible = 1.0e-4f;

// At 120 beats per minute a beat lasts half a second, or 24000 samples at this rate.
struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setIsPlaying (true);
        return info;
    }
};

// Takes a normalised value and finds the parameter by its displayed name. A name that matches
// nothing changes nothing and raises no failure, so a renamed parameter has to be renamed in the
// callers as well.
void setParameter (GranularEffectAudioProcessor& processor, const juce::String& name, float value)
{
    for (auto* p : processor.getParameters())
        if (p->getName (128) == name)
            p->setValueNotifyingHost (value);
}

void loadFactoryPreset (GranularEffectAudioProcessor& processor, const juce::String& pack, const juce::String& name)
{
    const auto file = juce::File (VORTELLE_FACTORY_CONTENT).getChildFile ("presets/Vortelle/" + pack + "/" + name + ".tovo");
    const auto preset = juce::JSON::parse (file.loadFileAsString());
    // A failed ASSERT leaves this helper only; the calling test carries on with the settings it
    // had, but is marked as failed.
    ASSERT_TRUE (preset["state"].isObject()) << file.getFullPathName();
    processor.setStateInformationFromString (juce::JSON::toString (preset["state"]));
}

// A graph that holds the read position at the far end of the pattern: every grain reads one
// whole pattern behind the input, the longest the time warp can delay it.
void holdTheLongestDelay (GranularEffectAudioProcessor& processor)
{
    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0.0,"y":0.0,"t":0.0},{"x":1.0,"y":0.0,"t":0.0}]})");
}

struct Rendered
{
    double reportedSeconds = 0.0; // when the input stopped
    double lastAudibleSeconds = 0.0;
};

// Two seconds of noise, then silence until half a second past the reported tail.
Rendered renderTail (const std::function<void (GranularEffectAudioProcessor&)>& setup)
{
    GranularEffectAudioProcessor processor;
    FixedTempo tempo;
    processor.setPlayHead (&tempo);
    processor.prepareToPlay (rate, blockSize);
    setup (processor);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    // Whole blocks only: 96000 / 512 gives 187, so the noise lasts just under two seconds.
    const int inputBlocks = (int) (2.0 * rate) / blockSize;
    for (int i = 0; i < inputBlocks; ++i)
    {
        testsignals::fillNoise (block, (uint32_t) i + 1);
        processor.processBlock (block, midi);
    }

    Rendered result;
    // Read once the settings are in place and the noise has ended, because it fixes how long the
    // silent part is rendered.
    result.reportedSeconds = processor.getTailLengthSeconds();
    // Going past the reported end is what lets a tail that is too short be caught. A report of 3 s
    // renders 3.5 s: 168000 / 512 gives 328 blocks.
    const int tailBlocks = (int) ((result.reportedSeconds + 0.5) * rate) / blockSize;
    // Stays at -1 if nothing is heard, which turns into 0 seconds below and fails the caller's
    // check for an audible tail.
    int lastAudible = -1;
    for (int i = 0; i < tailBlocks; ++i)
    {
        // processBlock leaves its output in this buffer, so without clearing it the last output
        // would go back in as input.
        block.clear();
        processor.processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockSize; ++s)
                if (std::abs (block.getSample (ch, s)) > audible)
                    lastAudible = i * blockSize + s;
    }
    // Converts an index to a length: a last audible index of 47999 means one full second.
    result.lastAudibleSeconds = (lastAudible + 1) / rate;
    return result;
}
}

TEST (TailLength, CoversWhatTheEffectRingsForAfterItsInputStops)
{
    struct Case
    {
        const char* name;
        std::function<void (GranularEffectAudioProcessor&)> setup;
        // Where the setting makes the worst case happen (the longest delay held), the tail must
        // also be near what is heard: this many times it at most.
        double tightness;
    };
    const Case cases[] = {
        { "defaults", [] (auto&) {}, 0.0 },
        { "longest delay", holdTheLongestDelay, 1.5 },
        { "longest delay, feedback 0.42", [] (auto& p) { holdTheLongestDelay (p); setParameter (p, "Feedback", 0.42f); }, 2.0 },
        { "feedback 0.8", [] (auto& p) { setParameter (p, "Feedback", 0.8f); }, 0.0 },
        { "Space: Long Echoes", [] (auto& p) { loadFactoryPreset (p, "Space", "Long Echoes"); }, 0.0 },
        { "Space: Filter Verb", [] (auto& p) { loadFactoryPreset (p, "Space", "Filter Verb"); }, 0.0 },
        { "Space: Frozen Cloud", [] (auto& p) { loadFactoryPreset (p, "Space", "Frozen Cloud"); }, 0.0 },
    };

    for (const auto& c : cases)
    {
        const auto tail = renderTail (c.setup);
        EXPECT_GT (tail.lastAudibleSeconds, 0.0) << c.name << ": nothing was heard after the input";
        EXPECT_LE (tail.lastAudibleSeconds, tail.reportedSeconds) << c.name;
        EXPECT_LE (tail.reportedSeconds, TailLength::maximumSeconds) << c.name;
        // Zero skips this check. With 1.5, a reported 3 s needs sound up to at least 2 s, so a
        // report that is merely huge does not pass.
        if (c.tightness > 0.0)
        {
            EXPECT_LE (tail.reportedSeconds, c.tightness * tail.lastAudibleSeconds) << c.name;
        }
    }
}

TEST (TailLength, StaysFiniteAndBoundedForAnySetting)
{
    // An ordinary starting point; the cases alter just the fields they name.
    TailLength::Settings base;
    base.bpm = 120.0;
    base.feedback = 0.5;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* name;
        std::function<void (TailLength::Settings&)> change;
        double expected; // negative: any finite value within the bound
    };
    const Case cases[] = {
        { "feedback that never decays", [] (auto& s) { s.feedback = 1.0; }, TailLength::maximumSeconds },
        { "feedback beyond one", [] (auto& s) { s.feedback = 4.0; }, TailLength::maximumSeconds },
        { "feedback not a number", [=] (auto& s) { s.feedback = nan; }, -1.0 },
        { "tempo zero", [] (auto& s) { s.bpm = 0.0; }, -1.0 },
        { "tempo not a number", [=] (auto& s) { s.bpm = nan; }, -1.0 },
        { "endless grain", [=] (auto& s) { s.grainSeconds = inf; }, -1.0 },
        { "negative scatter and pattern", [] (auto& s) { s.scatterMs = -5.0; s.patternBeats = -1.0; }, -1.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh copy for each case keeps one broken value from carrying over into the next.
        auto settings = base;
        c.change (settings);
        const double seconds = TailLength::seconds (settings);
        // The bounds alone would also reject NaN, as comparisons with it are false, but this names
        // the cause in the failure.
        EXPECT_TRUE (std::isfinite (seconds)) << c.name;
        EXPECT_GE (seconds, TailLength::settleSeconds) << c.name;
        EXPECT_LE (seconds, TailLength::maximumSeconds) << c.name;
        // The two cases with feedback at or above one must give exactly the maximum; the others
        // need only stay within the bounds.
        if (c.expected >= 0.0)
        {
            EXPECT_EQ (seconds, c.expected) << c.name;
        }
    }
}

TEST (TailLength, TheHostIsToldOnceEachTimeTheTailChanges)
{
    struct ChangeCounter : juce::AudioProcessorListener
    {
        // Left empty so that setting a parameter does not count; the tests below look at
        // processor-level changes alone.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override { ++changes; }
        int changes = 0;
    };

    GranularEffectAudioProcessor processor;
    ChangeCounter counter;
    processor.addListener (&counter);

    processor.announceTailChange();
    // Taken as the baseline instead of assuming a number, so the checks depend on differences from
    // here on.
    const int first = counter.changes;
    const double before = processor.getTailLengthSeconds();
    processor.announceTailChange();
    EXPECT_EQ (counter.changes, first) << "told again without a change";

    // The value differs from the default enough to lengthen the tail, which the last check
    // confirms.
    setParameter (processor, "Feedback", 0.42f);
    processor.announceTailChange();
    EXPECT_EQ (counter.changes, first + 1);
    EXPECT_GT (processor.getTailLengthSeconds(), before);

    // The counter is destroyed before the processor, having been declared after it, so it must be
    // unregistered first.
    processor.removeListener (&counter);
}
