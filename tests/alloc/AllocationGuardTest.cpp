// The audio thread neither allocates nor locks: every C allocator entry and every pthread lock
// and wait is watched (AudioThreadGuard), and any call made by the rendering thread inside
// processBlock fails the test. Other threads are free to load profiles, curves and states
// meanwhile, as hosts and interfaces do.
#include <gtest/gtest.h>

#include "tests/alloc/AudioThreadGuard.h"

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "core/ScopedAudioBlock.h"
#include "tests/support/GrainReads.h"
#include "tests/support/RandomLinks.h"
#include "tests/support/TestSignals.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

namespace
{
// Host block sizes, most of them not multiples of the 256-sample sub-block, so short and full
// sub-blocks follow each other in every order.
constexpr int hostBlockSizes[] = { 100, 253, 1000, 4095, 1, 256, 257, 17 };
// Must stay the largest entry of hostBlockSizes: Renderer sizes its buffer and prepares the
// processor by it, and a longer block would run past the end of both channels.
constexpr int largestHostBlock = 4095;

// Plays the host for a processor that must outlive it. Construction prepares the processor, so the
// tests reset the counters after creating a Renderer and before rendering.
struct Renderer
{
    // Atomic because one test reads it while render runs on another thread.
    std::atomic<int> blocksRendered { 0 };

    explicit Renderer (GranularEffectAudioProcessor& p, double sampleRate) : processor (p)
    {
        processor.prepareToPlay (sampleRate, largestHostBlock);
    }

    // Renders about `samples` samples in the awkward block sizes, counting only inside
    // processBlock.
    void render (int samples, uint32_t seed = 1)
    {
        int done = 0;
        while (done < samples)
        {
            // round is kept between calls, so a new call goes on in the size list where the last
            // one stopped. The first render (4096) takes 100, 253, 1000 and 4095, 5448 samples in
            // all; the next starts with 1 and 256. The last block is not cut to fit, so a call can
            // overshoot by up to 4094 samples.
            const int n = hostBlockSizes[round++ % (int) std::size (hostBlockSizes)];
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            testsignals::fillNoise (view, seed + (uint32_t) round);
            {
                const audioguard::ScopedAudioThread audio;
                processor.processBlock (view, midi);
            }
            done += n;
            ++blocksRendered;
        }
    }

    GranularEffectAudioProcessor& processor;
    juce::AudioBuffer<float> block { 2, largestHostBlock };
    juce::MidiBuffer midi;
    int round = 0;
};

void setDensest (Parameters& p)
{
    // Values are normalised here, so 1 is the top of each parameter's range, whatever its unit.
    for (auto* parameter : { p.rateHz, p.numVoices, p.sizeFactor, p.autocorrelate, p.correlationQuality,
                             p.macro1Amount, p.macro2Amount, p.macro3Amount, p.macro4Amount })
        parameter->setValueNotifyingHost (1.0f);
}

struct BuiltInProfile
{
    juce::String folder, name;
};

// Keeps a planted allocation from being optimised away.
void* volatile sink = nullptr;
void keepAndFree (void* p)
{
    // The pointer is written to a volatile and read back, so the compiler cannot match the
    // allocation with its release and drop the pair.
    sink = p;
    std::free (sink);
}

std::vector<BuiltInProfile> builtInProfiles()
{
    std::vector<BuiltInProfile> all;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& preset : folder.presets)
            all.push_back ({ folder.name, preset.name });
    return all;
}
} // namespace

// The guard itself: each planted call is seen, and seen as what it is.
TEST (AudioThreadGuard, SeesEveryKindOfPlantedCall)
{
    struct Case
    {
        const char* name;
        audioguard::Kind kind;
        std::function<void()> plant;
    };

    // Built ahead of the marked spans, so that the planted operation is counted and not the
    // construction of what it works on.
    std::mutex mutex;
    std::shared_mutex sharedMutex;
    std::condition_variable condition;
    juce::CriticalSection criticalSection;
    // Each plant runs twice. With the usual growth the first push_back, outside the span, leaves
    // size and capacity at 1; the second finds the vector full and has to allocate. Reserving
    // space here would make that case fail.
    std::vector<int> vector;

    const Case cases[] = {
        { "vector push_back", audioguard::mallocCall, [&] { vector.push_back (1); } },
        { "free", audioguard::freeCall, [] { keepAndFree (std::malloc (16)); } },
        { "calloc", audioguard::callocCall, [] { keepAndFree (std::calloc (4, 4)); } },
        { "realloc", audioguard::reallocCall, [] { sink = std::malloc (8); keepAndFree (std::realloc (sink, 4096)); } },
        { "posix_memalign", audioguard::posixMemalignCall, [] { void* p = nullptr; if (posix_memalign (&p, 64, 64) == 0) keepAndFree (p); } },
        { "aligned_alloc", audioguard::alignedAllocCall, [] { keepAndFree (std::aligned_alloc (64, 64)); } },
        { "std::mutex", audioguard::mutexLockCall, [&] { const std::lock_guard<std::mutex> l (mutex); } },
        { "juce::CriticalSection", audioguard::mutexLockCall, [&] { const juce::ScopedLock l (criticalSection); } },
        { "juce::ScopedTryLock", audioguard::mutexTryLockCall, [&] { const juce::ScopedTryLock l (criticalSection); } },
        { "shared read lock", audioguard::rwlockReadCall, [&] { const std::shared_lock<std::shared_mutex> l (sharedMutex); } },
        { "shared write lock", audioguard::rwlockWriteCall, [&] { const std::unique_lock<std::shared_mutex> l (sharedMutex); } },
        { "condition wait", audioguard::conditionWaitCall, [&] { std::unique_lock<std::mutex> l (mutex); condition.wait_for (l, std::chrono::microseconds (1)); } },
    };

    for (const auto& c : cases)
    {
        audioguard::reset();
        c.plant(); // outside the audio span: not counted
        EXPECT_EQ (audioguard::total(), 0) << c.name;
        {
            const audioguard::ScopedAudioThread audio;
            c.plant();
        }
        // Only the named kind is checked, and only for being above zero, since some plants make
        // other calls too: the realloc case also allocates and frees, and the condition wait also
        // locks its mutex.
        EXPECT_GT (audioguard::counts()[(size_t) c.kind], 0) << c.name << ": " << audioguard::describe (audioguard::counts());
    }
}

TEST (AudioThreadGuard, OnlyTheMarkedThreadIsCounted)
{
    audioguard::reset();
    const audioguard::ScopedAudioThread audio;
    std::thread other ([] { std::vector<int> v (100); std::mutex m; const std::lock_guard<std::mutex> l (m); });
    other.join(); // join waits without locking a pthread mutex
    audioguard::reset();
    EXPECT_EQ (audioguard::total(), 0);
}

TEST (AllocationGuard, ProcessBlockNeverAllocatesNorLocksAtAnySampleRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        GranularEffectAudioProcessor processor;
        Renderer renderer (processor, rate);
        // Counting starts after construction and preparation, which may allocate. One second at
        // 44100 Hz comes to 60 blocks: seven rounds of the eight sizes (41853 samples) and four
        // blocks more, 47301 samples in all.
        audioguard::reset();
        renderer.render ((int) rate);
        EXPECT_EQ (audioguard::total(), 0) << rate << " Hz: " << audioguard::describe (audioguard::counts());
    }
}

TEST (AllocationGuard, EveryBuiltInProfileAtItsDensestNeverAllocatesNorLocks)
{
    const auto profiles = builtInProfiles();
    // An empty or shortened list would let the loop below pass without testing much.
    ASSERT_GE (profiles.size(), 9u);

    GranularEffectAudioProcessor processor;
    processor.timeInfo.isPlaying = true;
    Renderer renderer (processor, 48000.0);

    for (const auto& profile : profiles)
    {
        processor.modeBrowserModel.findAndLoad (profile.folder, profile.name, false);
        ASSERT_EQ (processor.modeBrowserModel.currentPreset, profile.name);
        // Set again for each profile, after the load, so that values the profile brings do not
        // replace the densest ones.
        setDensest (processor.parameters);

        audioguard::reset();
        renderer.render (24000);
        EXPECT_EQ (audioguard::total(), 0) << profile.name << ": " << audioguard::describe (audioguard::counts());
    }
}

TEST (AllocationGuard, RenderingWhileAnotherThreadAppliesProfilesCurvesAndStatesNeverAllocatesNorLocks)
{
    GranularEffectAudioProcessor processor;
    processor.timeInfo.isPlaying = true;
    setDensest (processor.parameters);

    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);
    const auto profiles = builtInProfiles();

    Renderer renderer (processor, 48000.0);
    std::atomic<bool> stop { false };
    std::atomic<int> applied { 0 };

    // One count covers all 60 rounds of changes. The test thread may allocate and lock meanwhile,
    // since only calls of the marked thread are counted.
    audioguard::reset();
    std::thread audio ([&]
    {
        while (! stop.load())
            renderer.render (4096);
    });

    juce::Random random (99);
    for (int round = 0; round < 60; ++round)
    {
        const auto& profile = profiles[(size_t) round % profiles.size()];
        processor.setModeState (profile.name, ModesConfig::embeddedProfileText (profile.name));
        processor.parameters.timeWarp.formula.setPoints ({ { 0, random.nextDouble(), 0 }, { 0.5, random.nextDouble(), 0.3 }, { 1, random.nextDouble(), 0 } });
        processor.parameters.sequencer1.formula.setPoints ({ { 0, random.nextDouble(), 0 }, { 1, random.nextDouble(), 0 } });
        // Every fifth round, 12 of the 60, also restores a whole state over the profile and curves
        // just set.
        if (round % 5 == 0)
            processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
        ++applied;

        // The renderer gets through blocks between the changes, not only after them.
        const int seen = renderer.blocksRendered.load();
        // Two more blocks are awaited because one may already have been under way when the count
        // was read; the second is sure to begin after this round's changes.
        while (renderer.blocksRendered.load() < seen + 2)
            std::this_thread::yield();
    }

    stop = true;
    // Joined before the counters are read, so that no block is still being rendered then.
    audio.join();

    EXPECT_EQ (applied.load(), 60);
    EXPECT_EQ (audioguard::total(), 0) << audioguard::describe (audioguard::counts());
}

TEST (AllocationGuard, BypassFadeAndHistoryClearingNeverAllocateNorLock)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 300);
    juce::MidiBuffer midi;

    audioguard::reset();
    // 400 blocks of 300 samples make 2.5 seconds at 48 kHz. Bypass is on from block 20 up to block
    // 200, 1.125 seconds, so both switches and a long stretch in each state are rendered.
    for (int i = 0; i < 400; ++i)
    {
        // The switches are made before the marker, so the cost of notifying the parameter's
        // listeners stays out of the count.
        if (i == 20) processor.bypassParameter->setValueNotifyingHost (1.0f);
        if (i == 200) processor.bypassParameter->setValueNotifyingHost (0.0f);
        testsignals::fillNoise (block, (uint32_t) i + 1);
        const audioguard::ScopedAudioThread audio;
        processor.processBlock (block, midi);
    }
    EXPECT_EQ (audioguard::total(), 0) << audioguard::describe (audioguard::counts());
}

TEST (AllocationGuard, ModulatedReadsFromEverySourceNeverAllocateNorLock)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    // With a link from every modulator to feedback, reading that one parameter draws on each
    // source.
    for (auto* modulator : parameters.modulators)
        parameters.addInterLink (modulator->id, parameters.feedback->id, 0.1f, true, LinkType::additive);
    const auto all = parameters.getAllMPFs();

    ModulatorsState voice;
    audioguard::reset();
    for (int block = 0; block < 200; ++block)
    {
        const audioguard::ScopedAudioThread audio;
        // Declared after the marker and so destroyed before it: what entering and leaving the
        // block costs is counted as well.
        const ScopedAudioBlock marked (parameters.retiredSnapshots);
        readEveryParameterForOneGrainOfEachVoice (all, voice);
    }
    EXPECT_EQ (audioguard::total(), 0) << audioguard::describe (audioguard::counts());
}

TEST (AllocationGuard, TheLargestRandomLinkSetAtItsDensestNeverAllocatesNorLocks)
{
    // Reads through many paths remember what each source gave; that memory is the voice's own.
    GranularEffectAudioProcessor processor;
    processor.timeInfo.isPlaying = true;
    // Links present from the start are removed, so the set under test is the random batch alone.
    processor.parameters.clearInterLinks();
    processor.parameters.addInterLinkBatch (randomLinks (processor.parameters, Parameters::maxLinks, 3u));
    setDensest (processor.parameters);

    Renderer renderer (processor, 48000.0);
    audioguard::reset();
    renderer.render (48000);
    EXPECT_EQ (audioguard::total(), 0) << audioguard::describe (audioguard::counts());
}

TEST (AllocationGuard, DensestGrainEngineWithEveryEffectNeverAllocatesNorLocks)
{
    // 8 voices of size 7 at 1024 grains per second with the correlation search, scatter,
    // feedback and pitch movement, every per-grain effect on with 8 moving band-pass stages, and
    // the non-granular warp: the most grains and snapshots the engine ever holds.
    for (double rate : { 44100.0, 96000.0 })
    {
        GranularEffectAudioProcessor processor;
        auto& p = processor.parameters;
        setDensest (p);
        p.positionRandomMs->setValueNotifyingHost (0.5f);
        p.feedback->setValueNotifyingHost (0.8f);
        p.pitchMovement->setValueNotifyingHost (0.5f);
        processor.grainEngine.grain.setOnOptionalAudioProcesses ({ 6, 3, 4, 5 });
        p.sampleRateReduction->setValueNotifyingHost (0.3f);
        p.freqShift->setValueNotifyingHost (0.7f);
        p.movingBiquadCascades->setValueNotifyingHost (1.0f);
        p.movingBiquadAmount->setValueNotifyingHost (1.0f);
        p.ngTimeWarpOnOff->setValueNotifyingHost (1.0f);

        // Created after the settings, so that the processor is prepared with the densest
        // configuration already in place.
        Renderer renderer (processor, rate);
        audioguard::reset();
        renderer.render ((int) rate);
        EXPECT_EQ (audioguard::total(), 0) << rate << " Hz: " << audioguard::describe (audioguard::counts());
        // Shows that the load was real: an engine with hardly any grains could pass the count
        // above without testing much.
        EXPECT_GT (processor.grainEngine.liveGrains.size(), 40u);
    }
}

TEST (AllocationGuard, AnExhaustedGrainPoolNeverAllocatesNorLocks)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& voice = *processor.grainEngine.phasors[0];
    // The grains are requested on the test thread before counting starts, with no block rendered
    // in between, so the first counted block meets an engine already crowded.
    for (int i = 0; i < 600; ++i)
        processor.grainEngine.createGrainAtPositionInBuffer (0.0, 5000.0, voice);

    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    audioguard::reset();
    for (int i = 0; i < 100; ++i)
    {
        testsignals::fillNoise (block, (uint32_t) i + 1);
        const audioguard::ScopedAudioThread audio;
        processor.processBlock (block, midi);
    }
    EXPECT_EQ (audioguard::total(), 0) << audioguard::describe (audioguard::counts());
}

TEST (AllocationGuard, AGestureEndingOnTheAudioThreadCostsNoMoreWithTheUndoHistoryListening)
{
    // A parameter's gesture takes the framework's own listener lock whoever listens; the undo
    // history must add no allocation and no lock to that, and still record the gesture.
    tovo::DummyProcessor host;
    // addParameter hands the knob over to the host, which deletes it, so the raw pointer is valid
    // as long as host lives.
    auto* knob = new juce::AudioParameterFloat (juce::ParameterID { "knob", 1 }, "knob", 0.0f, 1.0f, 0.5f);
    host.addParameter (knob);

    const auto gestureOnTheAudioThread = [knob] (float value)
    {
        audioguard::Counts counts {};
        // Each gesture gets a new thread of its own, and the counts are copied after the marker
        // has ended, so the two runs are measured alike.
        std::thread audioThread ([&]
        {
            audioguard::reset();
            {
                const audioguard::ScopedAudioThread audio;
                knob->beginChangeGesture();
                knob->setValueNotifyingHost (value);
                knob->endChangeGesture();
            }
            counts = audioguard::counts();
        });
        audioThread.join();
        return counts;
    };

    // The baseline runs with no history attached, so the framework's own cost is the same on both
    // sides of the comparison. It also moves the knob from 0.5 to 0.2 without recording it.
    const auto unwatched = gestureOnTheAudioThread (0.2f);

    MyUndoManager history;
    history.addParameter (knob);
    const auto watched = gestureOnTheAudioThread (0.7f);

    EXPECT_EQ (audioguard::describe (watched), audioguard::describe (unwatched));
    // The three calls on the knob make one step. Undoing it goes back to 0.2, the value the
    // unwatched gesture left, and not to the default of 0.5.
    EXPECT_EQ (history.getNumSteps(), 1);
    history.undo();
    EXPECT_FLOAT_EQ (knob->get(), 0.2f);
}
