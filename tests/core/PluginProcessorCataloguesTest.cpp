/*
 * Checks, on whole processors, what the shape, preset and profile browsers list from disk and what
 * the dry and wet feeds collect from rendered blocks. The listing cases redirect XDG_DATA_HOME
 * before they construct a processor, write files below its folder paths, refresh the three models
 * and compare the entries. The feed cases push blocks of a sine through processBlock and read the
 * feeds' counters. Nothing takes pairs out of the feeds between blocks, so the counts add up from
 * one render to the next.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"

namespace
{
struct TransportPlayHead : juce::AudioPlayHead
{
    // Reports beat 0 at every call, so each block starts at the same place and only the transport
    // flag varies.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (playing);
        return info;
    }

    bool playing = true;
};

// The tone is generated for 48 kHz even when the processor was prepared at 44.1 kHz: the callers
// check how many samples arrive, not their pitch.
void render (GranularEffectAudioProcessor& processor, int numSamples)
{
    juce::AudioBuffer<float> block (2, numSamples);
    testsignals::fillSine (block, 1000.0, 48000.0);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
}

// A data folder of the test's own: what other tests in the process saved would list too.
struct FreshDataFolder
{
    // Both members are initialised before this body runs, so the old value is already kept when
    // setenv replaces it. createTempFile only picks a free name; the directory has to be created
    // here.
    FreshDataFolder()
    {
        folder.createDirectory();
        setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~FreshDataFolder()
    {
        setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        folder.deleteRecursively();
    }
    const juce::String previous = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const juce::File folder = juce::File::createTempFile ("vortelle-catalogues");
};
}

TEST (PluginProcessorCatalogues, CreatesTheUserContentFoldersAndListsWhatIsSavedIntoThem)
{
    // Declared before the processor, so that the processor is built with the variable redirected
    // and destroyed before the folder is deleted.
    const FreshDataFolder data;
    GranularEffectAudioProcessor processor;
    const juce::File packs (processor.packsFolder), modes (processor.modesFolder), shapes (processor.shapesFolder);

    EXPECT_EQ (packs, VeskUtils::presetsFolder());
    EXPECT_EQ (modes, VeskUtils::miscRootFolder().getChildFile ("sd modes"));
    EXPECT_EQ (shapes, VeskUtils::miscRootFolder().getChildFile ("sd shapes"));
    for (const auto& folder : { modes, shapes })
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
    // It lies inside the preset library's pack root, where it would list as an empty pack.
    EXPECT_FALSE (packs.exists());

    ASSERT_TRUE (VeskUtils::writeTextFile (shapes.getChildFile ("Mine/wave.shape"), "{\"points\": []}"));
    ASSERT_TRUE (VeskUtils::writeTextFile (shapes.getChildFile ("Mine/Arc.shape"), "{}"));
    ASSERT_TRUE (VeskUtils::writeTextFile (packs.getChildFile ("User/Lead.tovo"), "{}"));
    ASSERT_TRUE (VeskUtils::writeTextFile (modes.getChildFile ("Own/Spin.mode"), "{}"));
    // Same base name as the profile above but the preset extension: if it were listed too, the
    // folder would hold two entries.
    ASSERT_TRUE (VeskUtils::writeTextFile (modes.getChildFile ("Own/Spin.tovo"), "{}"));

    processor.shapeBrowserModel.refresh();
    processor.presetBrowserModel.refresh();
    processor.modeBrowserModel.refresh();

    ASSERT_EQ (processor.shapeBrowserModel.folders.size(), 1u);
    const auto& shapeEntries = processor.shapeBrowserModel.folders[0].presets;
    ASSERT_EQ (shapeEntries.size(), 2u);
    // "wave" was written first, yet "Arc" must come first: the entries are ordered by name.
    EXPECT_EQ (shapeEntries[0].name, "Arc");
    EXPECT_EQ (shapeEntries[1].name, "wave");
    EXPECT_EQ (shapeEntries[1].text(), std::optional<juce::String> ("{\"points\": []}"));

    ASSERT_EQ (processor.presetBrowserModel.folders.size(), 1u);
    EXPECT_EQ (processor.presetBrowserModel.folders[0].presets[0].name, "Lead");

    ASSERT_FALSE (processor.modeBrowserModel.folders.empty());
    // The user's folder is expected at the end of the list, so other folders may stand before it.
    const auto& own = processor.modeBrowserModel.folders.back();
    EXPECT_EQ (own.name, "Own");
    ASSERT_EQ (own.presets.size(), 1u);
    EXPECT_EQ (own.presets[0].name, "Spin");

    // The profile catalogue starts locked, out of randomisation.
    EXPECT_TRUE (processor.modeBrowserModel.locked);
}

TEST (PluginProcessorCatalogues, ProfilesAndShapesBeyondOneMebibyteAreNotListedWhileThePresetsCatalogueTakesAWholeState)
{
    const FreshDataFolder data;
    GranularEffectAudioProcessor processor;
    const juce::File packs (processor.packsFolder), modes (processor.modesFolder), shapes (processor.shapesFolder);

    // Two bytes over the default entry limit, and still valid JSON because the padding is leading
    // white space.
    const juce::String big = juce::String::repeatedString (" ", (int) PresetHolderFile::defaultMaxEntryBytes) + "{}";
    ASSERT_TRUE (VeskUtils::writeTextFile (shapes.getChildFile ("Big/huge.shape"), big));
    ASSERT_TRUE (VeskUtils::writeTextFile (shapes.getChildFile ("Big/Ramp.shape"), "{\"points\": []}"));
    ASSERT_TRUE (VeskUtils::writeTextFile (modes.getChildFile ("Big/huge.mode"), big));
    ASSERT_TRUE (VeskUtils::writeTextFile (packs.getChildFile ("User/Wide.tovo"), big));

    processor.shapeBrowserModel.refresh();
    processor.presetBrowserModel.refresh();
    processor.modeBrowserModel.refresh();

    ASSERT_EQ (processor.shapeBrowserModel.folders.size(), 1u);
    ASSERT_EQ (processor.shapeBrowserModel.folders[0].presets.size(), 1u);
    EXPECT_EQ (processor.shapeBrowserModel.folders[0].presets[0].name, "Ramp");
    // The folder itself stays listed although its single file is too large, which leaves it with
    // no entries.
    EXPECT_EQ (processor.modeBrowserModel.folders.back().name, "Big");
    EXPECT_TRUE (processor.modeBrowserModel.folders.back().presets.empty());
    ASSERT_EQ (processor.presetBrowserModel.folders.size(), 1u);
    ASSERT_EQ (processor.presetBrowserModel.folders[0].presets.size(), 1u);
    EXPECT_EQ (processor.presetBrowserModel.folders[0].presets[0].text(), std::optional<juce::String> (big));
}

TEST (PluginProcessorFeeds, BothFeedsReceiveEveryRenderedSampleWhilePlayingAndFreezeWhenStopped)
{
    GranularEffectAudioProcessor processor;
    TransportPlayHead head;
    processor.setPlayHead (&head);
    processor.prepareToPlay (48000.0, 1000);

    render (processor, 1000);
    for (auto* feed : { &processor.dryFeed, &processor.wetFeed })
    {
        EXPECT_EQ (feed->signal.pendingPhaseCount.load(), 1000);
        EXPECT_EQ (feed->signal.pendingAudioCount.load(), 1000);
    }

    head.playing = false;
    render (processor, 700);
    for (auto* feed : { &processor.dryFeed, &processor.wetFeed })
    {
        EXPECT_TRUE (feed->signal.frozen.load());
        EXPECT_EQ (feed->signal.getPendingPairs(), 1000);
        // A frozen feed hands out one point at the origin and consumes nothing: the 1000 pairs are
        // still there when 300 more make 1300 below.
        const auto& points = feed->signal.read (feed->signal.getPendingPairs());
        ASSERT_EQ (points.size(), 1u);
        EXPECT_EQ (points[0], std::make_pair (0.0, 0.0));
    }

    head.playing = true;
    render (processor, 300);
    for (auto* feed : { &processor.dryFeed, &processor.wetFeed })
    {
        EXPECT_FALSE (feed->signal.frozen.load());
        EXPECT_EQ (feed->signal.getPendingPairs(), 1300);
    }

    // The play head is declared after the processor and so destroyed first; the processor must not
    // keep a pointer to it.
    processor.setPlayHead (nullptr);
}

TEST (PluginProcessorFeeds, UnreadFeedsFillUpAndKeepTheirPairs)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (44100.0, 512);

    // 40 blocks of 256 make 10240 samples. After 39 blocks 9984 are held, so the last block brings
    // the count to 9999 and the rest is dropped. No play head is set, and the feeds collect all
    // the same.
    for (int i = 0; i < 40; ++i)
        render (processor, 256);

    for (auto* feed : { &processor.dryFeed, &processor.wetFeed })
    {
        EXPECT_EQ (feed->signal.pendingPhaseCount.load(), 9999);
        EXPECT_EQ (feed->signal.pendingAudioCount.load(), 9999);
    }
}
