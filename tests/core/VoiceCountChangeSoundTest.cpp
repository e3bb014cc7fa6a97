#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Fewer voices while grains sound: the voices that run, the grains' gain and the unison sources
// must all count the same voices from the same sample, or eight voices sound for a while at the
// gain of one. Heard through the whole processor, each change measured by its largest step and
// its peak against the settled sound on either side of it.
namespace
{
using testsignals::largestStep;

float peakOf (const juce::AudioBuffer<float>& buffer, int from, int to)
{
    float peak = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = std::max (0, from); i < std::min (to, buffer.getNumSamples()); ++i)
            peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
    return peak;
}

// What a change did: the largest step and the peak from the change on.
struct Heard
{
    float step = 0.0f, peak = 0.0f;
};

// Runs `body` in a copy of this process and returns what it heard. Everything rendered before
// the call is shared by every copy as it stands, to the bit: one warm-up serves many changes.
Heard inCopy (const std::function<Heard()>& body)
{
    int ends[2];
    if (pipe (ends) != 0)
        return { -1.0f, -1.0f };

    const pid_t child = fork();
    if (child == 0)
    {
        close (ends[0]);
        const Heard heard = body();
        const bool written = write (ends[1], &heard, sizeof heard) == (ssize_t) sizeof heard;
        _exit (written ? 0 : 1);
    }

    close (ends[1]);
    Heard heard { -1.0f, -1.0f };
    if (child < 0 || read (ends[0], &heard, sizeof heard) != (ssize_t) sizeof heard)
        heard = { -1.0f, -1.0f };
    close (ends[0]);
    int status = 0;
    if (child > 0)
        waitpid (child, &status, 0);
    return heard;
}

// A processor fed a signal from its start, a host block at a time. Held on the heap: a processor
// is too large for more than one on the stack.
struct Player
{
    GranularEffectAudioProcessor processor;
    const juce::AudioBuffer<float>& input;
    juce::AudioBuffer<float> output;
    int position = 0;
    juce::MidiBuffer midi;

    Player (const juce::AudioBuffer<float>& signal, double sampleRate) : input (signal), output (signal)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, 256);
        processor.prepareToPlay (sampleRate, 256);
    }

    void playUntil (int end, int blockSize)
    {
        end = std::min (end, output.getNumSamples());
        while (position < end)
        {
            const int n = std::min (blockSize, end - position);
            juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, position, n);
            processor.processBlock (view, midi);
            position += n;
        }
    }
};

void loadProfile (GranularEffectAudioProcessor& processor, const juce::String& name)
{
    for (const auto* folder : { "RELEASE", "v2" })
        processor.modeBrowserModel.findAndLoad (folder, name, false);
}

// At -20 dBFS, so that the safety limiter does not hold the sound at its ceiling and hide a burst.
juce::AudioBuffer<float> sine (double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillSine (buffer, 220.0, sampleRate, 0.1f);
    return buffer;
}

juce::AudioBuffer<float> drums (double sampleRate, double seconds)
{
    juce::AudioBuffer<float> buffer (2, (int) (seconds * sampleRate));
    testsignals::fillDrumLoop (buffer, sampleRate, 130.0, 0.1f);
    return buffer;
}

// The limits for a change: no step beyond twice the settled sound's and no peak more than 1 dB
// above the louder settled sound. `both` is the two settled peaks added: what the two sounds
// reach when they play at once, each at its own level.
struct Settled
{
    float step = 0.0f, peak = 0.0f, both = 0.0f;

    static Settled of (const juce::AudioBuffer<float>& a, int aFrom, int aTo, const juce::AudioBuffer<float>& b, int bFrom, int bTo)
    {
        const float peakA = peakOf (a, aFrom, aTo), peakB = peakOf (b, bFrom, bTo);
        return { std::max (largestStep (a, aFrom, aTo), largestStep (b, bFrom, bTo)), std::max (peakA, peakB), peakA + peakB };
    }
};

void expectSmooth (const Heard& heard, const Settled& settled)
{
    EXPECT_GE (heard.step, 0.0f) << "the copy that made the change did not report";
    EXPECT_LE (heard.step, 2.0f * settled.step) << "settled step " << settled.step;
}

void expectWithin (const Heard& heard, const Settled& settled, float decibels = 1.0f)
{
    expectSmooth (heard, settled);
    EXPECT_LE (heard.peak, settled.peak * std::pow (10.0f, decibels / 20.0f)) << "settled peak " << settled.peak;
}
} // namespace

// LO-FIZZLY's third macro drives the voice count from eight voices down to one. Lowered at every
// sample of a 256-sample period, in a host's blocks of 64 cut where the change falls.
TEST (VoiceCountChangeSound, LoweringTheVoicesAtAnySampleStaysWithinTheSettledSound)
{
    constexpr double sampleRate = 48000.0;
    constexpr int changeFrom = 51200; // a multiple of 256: the first change is on a read point
    constexpr int window = 4800;      // 100 ms
    const auto input = sine (sampleRate, (changeFrom + 256 + window) / sampleRate);

    const auto radio = [] (GranularEffectAudioProcessor& p, float value) { p.parameters.macro3Amount->setValueNotifyingHost (value); };

    auto fewer = std::make_unique<Player> (input, sampleRate);
    loadProfile (fewer->processor, "LO-FIZZLY");
    radio (fewer->processor, 0.0f);
    fewer->playUntil (input.getNumSamples(), 64);

    auto player = std::make_unique<Player> (input, sampleRate);
    loadProfile (player->processor, "LO-FIZZLY");
    radio (player->processor, 1.0f);
    player->playUntil (changeFrom, 64);

    for (int offset = 0; offset < 256; ++offset)
    {
        const int at = changeFrom + offset;
        const auto settled = Settled::of (player->output, changeFrom - window, changeFrom, fewer->output, at, at + window);
        const auto heard = inCopy ([&]
        {
            player->playUntil (at, 64);
            radio (player->processor, 0.0f);
            player->playUntil (at + window, 64);
            return Heard { largestStep (player->output, at, at + window), peakOf (player->output, at, at + window) };
        });
        SCOPED_TRACE ("lowered " + std::to_string (offset) + " samples into the period");
        expectWithin (heard, settled);
    }
}


// Eight voices of long grains lowered to one on a read point: within the chunk that follows, the
// grains of the seven voices that stopped have faded out and are gone, while those of the voice
// that goes on sound to their end. Left to sound out, the stopped voices' grains overlapped the
// grains the one voice makes, each at the gain of one voice.
TEST (VoiceCountChangeSound, TheGrainsOfVoicesThatStopFadeOutWhileTheOthersSoundOn)
{
    constexpr double sampleRate = 48000.0;
    const auto input = sine (sampleRate, 0.5);
    auto player = std::make_unique<Player> (input, sampleRate);
    loadProfile (player->processor, "CLEAN WARP");
    auto& engine = player->processor.grainEngine;
    player->processor.parameters.numVoices->setValueNotifyingHost (1.0f);
    player->playUntil (12800, 256);
    ASSERT_EQ (engine.voiceCount, 8);

    std::vector<Rendered_Grain*> goingOn;
    int stopping = 0;
    for (auto* g : engine.liveGrains)
    {
        if (g->voice > 0)
            ++stopping;
        else if ((1.0 - g->phase) * g->length > 256.0 + 1.0)
            goingOn.push_back (g);
    }
    ASSERT_GT (stopping, 0);
    ASSERT_FALSE (goingOn.empty());

    player->processor.parameters.numVoices->setValueNotifyingHost (0.0f);
    ASSERT_LE (GrainEngine::stopFadeSeconds * sampleRate, 256.0);
    player->playUntil (12800 + 256, 256);
    EXPECT_EQ (engine.voiceCount, 1);

    for (auto* g : engine.liveGrains)
        EXPECT_EQ (g->voice, 0);
    for (auto* g : goingOn)
    {
        EXPECT_NE (std::find (engine.liveGrains.begin(), engine.liveGrains.end(), g), engine.liveGrains.end());
        EXPECT_EQ (g->fadeLength, 0);
    }
}

// CLEAN WARP runs one voice, LO-FIZZLY four. Put in force 64 samples after a read point, by a
// profile load or by restoring a saved state, LO-FIZZLY runs its four voices from the next chunk
// and every grain it makes has the gain a fresh LO-FIZZLY's grains have. Held until the next read
// point, CLEAN WARP's one voice went on making LO-FIZZLY's grains at the gain of one voice, three
// times theirs, and they still sounded when the four voices began: heard in the switches below,
// 4.5 dB above the louder settled sound on a sine.
TEST (VoiceCountChangeSound, AProfileOrStatePutInForceBetweenReadPointsRunsItsVoicesAtOnce)
{
    constexpr double sampleRate = 48000.0;
    constexpr int switchAt = 23808 + 64; // a multiple of 256, then a quarter period
    const auto input = sine (sampleRate, (switchAt + 512) / sampleRate);

    auto lofi = std::make_unique<Player> (input, sampleRate);
    loadProfile (lofi->processor, "LO-FIZZLY");
    juce::MemoryBlock lofiState;
    lofi->processor.getStateInformation (lofiState);
    lofi->playUntil (switchAt + 64, 64);
    float freshGain = 0.0f;
    for (const auto* g : lofi->processor.grainEngine.liveGrains)
        freshGain = std::max (freshGain, g->gain);
    ASSERT_EQ (lofi->processor.grainEngine.voiceCount, 4);
    ASSERT_GT (freshGain, 0.0f);

    const std::function<void (GranularEffectAudioProcessor&)> ways[] = {
        [] (GranularEffectAudioProcessor& p) { loadProfile (p, "LO-FIZZLY"); },
        [&] (GranularEffectAudioProcessor& p) { p.setStateInformation (lofiState.getData(), (int) lofiState.getSize()); },
    };
    for (const auto& putInForce : ways)
    {
        auto player = std::make_unique<Player> (input, sampleRate);
        loadProfile (player->processor, "CLEAN WARP");
        player->playUntil (switchAt, 64);
        auto& engine = player->processor.grainEngine;
        ASSERT_EQ (engine.voiceCount, 1);
        const std::vector<Rendered_Grain*> before (engine.liveGrains.begin(), engine.liveGrains.end());

        putInForce (player->processor);
        player->playUntil (switchAt + 64, 64);
        EXPECT_EQ (engine.voiceCount, 4);
        int made = 0;
        for (const auto* g : engine.liveGrains)
            if (std::find (before.begin(), before.end(), g) == before.end())
            {
                ++made;
                EXPECT_LE (g->gain, freshGain * 1.0001f) << "voice " << g->voice;
            }
        EXPECT_GT (made, 0);
    }
}

// FAUXCODER's first macro lifts the history limiter's pre-gain about 13 dB above the other
// profiles'. Switched away from while a sine plays, in the host's blocks of 1, 64 and 256 in turn,
// the new profile's first grains sound at its own pre-gain and FAUXCODER's last grains at theirs:
// no peak more than 1 dB above the louder settled sound. With the pre-gain gliding on the whole
// sum, the new grains began at FAUXCODER's (up to 6 dB above both settled sounds).
TEST (VoiceCountChangeSound, AProfileSwitchGivesEachProfilesGrainsTheirOwnHistoryPreGain)
{
    const juce::String others[] = { "CLEAN WARP", "FLANGE WARP", "DEGRADE WARP", "FILTER SPAM",
                                    "HARMO-NICER", "LO-FIZZLY", "CleanWarp2", "FilterVerb2" };
    constexpr double sampleRate = 48000.0;
    constexpr int switchFrom = 23808; // a multiple of 256, half a second in
    constexpr int window = 7200;      // 150 ms
    const auto input = sine (sampleRate, (switchFrom + 256 + window) / sampleRate);

    auto fauxcoder = std::make_unique<Player> (input, sampleRate);
    loadProfile (fauxcoder->processor, "FAUXCODER");
    fauxcoder->playUntil (input.getNumSamples(), 256);

    auto player = std::make_unique<Player> (input, sampleRate);
    loadProfile (player->processor, "FAUXCODER");
    player->playUntil (switchFrom - 256, 256);

    const int landings[][2] = { { 1, 100 }, { 64, 64 }, { 256, 0 } }; // block size, offset
    int turn = 0;
    for (const auto& name : others)
    {
        auto fresh = std::make_unique<Player> (input, sampleRate);
        loadProfile (fresh->processor, name);
        fresh->playUntil (input.getNumSamples(), 256);

        const int blockSize = landings[turn % 3][0];
        const int at = switchFrom + landings[turn % 3][1];
        ++turn;
        const auto settled = Settled::of (fauxcoder->output, at - window, at, fresh->output, at, at + window);
        const auto heard = inCopy ([&]
        {
            player->playUntil (at, blockSize);
            loadProfile (player->processor, name);
            player->playUntil (at + window, blockSize);
            return Heard { largestStep (player->output, at, at + window), peakOf (player->output, at, at + window) };
        });
        SCOPED_TRACE ("FAUXCODER to " + name + " in blocks of " + juce::String (blockSize));
        expectWithin (heard, settled);
    }
}

// Every built-in profile switched to every other while a sine or drums play, at 44.1 and 48 kHz.
// The host's blocks of 1, 64 and 256 each land the switch elsewhere in the engine's 256-sample
// period (on a sample between, on a block of 64, on the period's start); each pair is heard with
// one of them per rate and signal, in turn, so every pair meets every landing. No switch steps
// beyond twice the settled sounds of the profile before it and of the profile after it, and none
// peaks more than 1 dB above the louder of them, but for the pairs listed below. The profile
// after is heard where it had been loaded from the start; FILTER SPAM, FilterVerb2 and CleanWarp2
// set only some values and leave the others (the sequencers, the second and third LFO, the
// history limiter's pre-gain, ...) where the profile before put them, so after a full profile
// they settle where that profile then this one, loaded from the start, sound. Blocks of 1 are
// played only around the switch, where the engine's reads and the grains' onsets could follow them.
TEST (VoiceCountChangeSound, EveryProfileSwitchWhilePlayingStaysWithinTheSettledSounds)
{
    const juce::String names[] = { "CLEAN WARP", "FLANGE WARP", "DEGRADE WARP", "FAUXCODER", "FILTER SPAM",
                                   "HARMO-NICER", "LO-FIZZLY", "CleanWarp2", "FilterVerb2" };
    constexpr int numProfiles = (int) std::size (names);
    constexpr double seconds = 0.5; // where the switch falls
    constexpr double windowSeconds = 0.15;
    const auto setsOnlySome = [&] (int k) { return names[k] == "FILTER SPAM" || names[k] == "FilterVerb2" || names[k] == "CleanWarp2"; };

    // On a sine, the old profile's grains sound to their ends beside the new profile's first
    // ones, each at the gain of its own profile's voices and overlap, and in these switches the
    // two add up for a few milliseconds: up to 4.2 dB above the louder settled sound, and within
    // 1 dB of it when the old grains are taken away at the switch. They are held to the two
    // settled sounds added, which two profiles sounding at once at their own levels cannot pass
    // (measured 1.4 dB below it at worst).
    // On drums, CLEAN WARP and DEGRADE WARP bend their grains' pitch with the first LFO, whose
    // phase runs at the rate of the profile in force: after LO-FIZZLY or HARMO-NICER it stands
    // elsewhere than in a fresh load, and the grains, made at the same onsets with the same gains,
    // read the drum hit up to 2.1 dB louder for the whole window, wherever the switch lands and
    // with the old grains taken away. They are held to 3 dB.
    struct Pair
    {
        const char *from, *to;
        bool drums;
    };
    const Pair overlapping[] = { { "CLEAN WARP", "FAUXCODER", false },   { "FLANGE WARP", "FAUXCODER", false },
                                 { "DEGRADE WARP", "FAUXCODER", false }, { "HARMO-NICER", "FAUXCODER", false },
                                 { "CleanWarp2", "FAUXCODER", false },   { "FilterVerb2", "FAUXCODER", false },
                                 { "CleanWarp2", "LO-FIZZLY", false } };
    const Pair lfoPhase[] = { { "LO-FIZZLY", "CLEAN WARP", true }, { "HARMO-NICER", "CLEAN WARP", true },
                              { "HARMO-NICER", "DEGRADE WARP", true } };
    const auto listed = [&] (const auto& pairs, int from, int to, bool drums)
    {
        return std::any_of (std::begin (pairs), std::end (pairs),
                            [&] (const Pair& p) { return names[from] == p.from && names[to] == p.to && drums == p.drums; });
    };

    struct Landing
    {
        int blockSize, offset;
    };
    const Landing landings[] = { { 1, 100 }, { 64, 64 }, { 256, 0 } };

    int turn = 0;
    for (const double sampleRate : { 44100.0, 48000.0 })
        for (const bool withDrums : { false, true })
        {
            const int switchFrom = (int) (seconds * sampleRate) / 256 * 256;
            const int window = (int) (windowSeconds * sampleRate);
            const auto input = withDrums ? drums (sampleRate, (switchFrom + 256 + window) / sampleRate)
                                         : sine (sampleRate, (switchFrom + 256 + window) / sampleRate);

            const auto played = [&] (std::initializer_list<int> loads)
            {
                auto player = std::make_unique<Player> (input, sampleRate);
                for (const int k : loads)
                    loadProfile (player->processor, names[k]);
                player->playUntil (input.getNumSamples(), 256);
                return player->output;
            };

            // settledAfter[from][to]: the sound a switch settles to. After a profile that sets
            // only some values too, the others are a fresh load's.
            std::vector<juce::AudioBuffer<float>> fresh, afterFull ((size_t) (numProfiles * numProfiles));
            for (int k = 0; k < numProfiles; ++k)
                fresh.push_back (played ({ k }));
            for (int from = 0; from < numProfiles; ++from)
                for (int to = 0; to < numProfiles; ++to)
                    if (setsOnlySome (to) && ! setsOnlySome (from))
                        afterFull[(size_t) (from * numProfiles + to)] = played ({ from, to });
            const auto settledAfter = [&] (int from, int to) -> const juce::AudioBuffer<float>&
            {
                return setsOnlySome (to) && ! setsOnlySome (from) ? afterFull[(size_t) (from * numProfiles + to)] : fresh[(size_t) to];
            };

            for (int from = 0; from < numProfiles; ++from)
            {
                auto player = std::make_unique<Player> (input, sampleRate);
                loadProfile (player->processor, names[from]);
                player->playUntil (switchFrom - 256, 256);

                for (int to = 0; to < numProfiles; ++to)
                {
                    const auto& landing = landings[(from + to + turn) % 3];
                    const int at = switchFrom + landing.offset;
                    const auto settled = Settled::of (fresh[(size_t) from], at - window, at, settledAfter (from, to), at, at + window);
                    const auto heard = inCopy ([&]
                    {
                        player->playUntil (at, landing.blockSize);
                        loadProfile (player->processor, names[to]);
                        player->playUntil (at + 1024, landing.blockSize);
                        player->playUntil (at + window, 256);
                        return Heard { largestStep (player->output, at, at + window), peakOf (player->output, at, at + window) };
                    });
                    SCOPED_TRACE (names[from] + " to " + names[to] + (withDrums ? " on drums" : " on a sine") + " at "
                                  + juce::String (sampleRate) + " Hz in blocks of " + juce::String (landing.blockSize));
                    if (listed (overlapping, from, to, withDrums))
                    {
                        expectSmooth (heard, settled);
                        EXPECT_LE (heard.peak, settled.both) << "settled peaks added " << settled.both;
                    }
                    else
                    {
                        expectWithin (heard, settled, listed (lfoPhase, from, to, withDrums) ? 3.0f : 1.0f);
                    }
                }
            }
            ++turn;
        }
}
