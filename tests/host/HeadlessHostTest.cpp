// Loads the built VST3 and LV2 bundles the way a host does and checks what a host sees.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host/HostedPluginLoader.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSignals.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{
struct HostedFormat
{
    const char* name;
};

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& formatName, double sampleRate, int blockSize)
{
    static juce::AudioPluginFormatManager manager;
    const bool lv2 = formatName == "LV2";
    const juce::FileSearchPath lv2Folders (juce::File (VORTELLE_LV2_PATH).getParentDirectory().getFullPathName());

    juce::String error;
    auto instance = HostedPluginLoader::load (manager, formatName, lv2 ? juce::String (VORTELLE_LV2_URI) : juce::String (VORTELLE_VST3_PATH),
                                              lv2Folders, sampleRate, blockSize, error);
    if (instance == nullptr)
        ADD_FAILURE() << formatName << ": " << error;
    return instance;
}

juce::AudioPluginInstance::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioPluginInstance::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// A VST3 host keeps the plug-in's own state inside its component state, base64-encoded in an
// XML wrapper and followed by the wrapper's private section. These reach into it, so a test can
// read and edit the plug-in's JSON as a host would store it.
struct Vst3State
{
    explicit Vst3State (const juce::MemoryBlock& hostState)
    {
        xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr || xml->getChildByName ("IComponent") == nullptr)
            return;

        component.fromBase64Encoding (xml->getChildByName ("IComponent")->getAllSubText());
        const char* identifier = "JUCEPrivateData";
        const auto identifierSize = std::strlen (identifier);
        if (component.getSize() < identifierSize + sizeof (juce::uint64))
            return;

        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, static_cast<const char*> (component.getData()) + component.getSize() - identifierSize - sizeof (juce::uint64), sizeof (privateSize));
        // The private section is preceded by a zero int64 of its own.
        ownSize = component.getSize() - (size_t) privateSize - identifierSize - 2 * sizeof (juce::uint64);
    }

    juce::String json() const { return juce::String::fromUTF8 (static_cast<const char*> (component.getData()), (int) ownSize); }

    juce::MemoryBlock withJson (const juce::String& text) const
    {
        juce::MemoryBlock edited (text.toRawUTF8(), text.getNumBytesAsUTF8());
        edited.append (static_cast<const char*> (component.getData()) + ownSize, component.getSize() - ownSize);
        auto copy = std::make_unique<juce::XmlElement> (*xml);
        auto* node = copy->getChildByName ("IComponent");
        node->deleteAllTextElements();
        node->addTextElement (edited.toBase64Encoding());
        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*copy, result);
        return result;
    }

    std::unique_ptr<juce::XmlElement> xml;
    juce::MemoryBlock component;
    size_t ownSize = 0;
};

// The host-visible parameter names, in order, without the wrapper's own bypass switch.
juce::StringArray hostParameterNames (juce::AudioPluginInstance& plugin)
{
    juce::StringArray names;
    for (auto* p : plugin.getParameters())
        if (p != plugin.getBypassParameter())
            names.add (p->getName (128));
    return names;
}

void render (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - pos);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), pos, n);
        plugin.processBlock (view, midi);
    }
}
}

class HeadlessHost : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        plugin = loadPlugin (GetParam(), 48000.0, 512);
        ASSERT_NE (plugin, nullptr) << "the " << GetParam() << " bundle did not load";
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_P (HeadlessHost, ReportsNameLatencyAndParameters)
{
    EXPECT_EQ (plugin->getName(), "Vortelle");
    plugin->prepareToPlay (48000.0, 512);
    // LV2 reports latency through an output port, which a host reads after a run.
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
    EXPECT_EQ (plugin->getLatencySamples(), 5);
    EXPECT_FALSE (plugin->acceptsMidi());

    // Exactly the 16 basic parameters and the two switches; "bypass" and "StepEditorToggle"
    // stay hidden. A VST3 host keeps the plug-in's order; an LV2 host lists the parameters in
    // the order of their identifiers, so there only the set is ours to decide.
    juce::StringArray expected { "Time Warp Amount", "Time Warp Length", "Resolution", "Pitch", "Time Warp Skew",
                                 "Scatter", "Wet Mix", "Graph Quantization", "Feedback", "Bandsplit Low Cutoff",
                                 "Bandsplit High Cutoff", "Profile Macro 1", "Profile Macro 2", "Profile Macro 3",
                                 "Profile Macro 4", "Out Gain", "Pitch Quantization", "Ping Pong" };
    auto names = hostParameterNames (*plugin);
    if (juce::String (GetParam()) == "LV2")
    {
        names.sort (false);
        expected.sort (false);
    }
    EXPECT_EQ (names.joinIntoString ("|"), expected.joinIntoString ("|"));
}

TEST_P (HeadlessHost, OpensThePluginsOwnWindowAtItsFirstSize)
{
    // JUCE's LV2 host embeds the editor in an X11 window from the start; the same test runs on
    // a virtual display as HostEditorsOnADisplay.
    if (juce::String (GetParam()) == "LV2" && std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "an LV2 editor needs a display";

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    ASSERT_NE (editor, nullptr);
    // JUCE's generic editor has a size of its own; the plug-in's window opens at 652 x 885.
    EXPECT_EQ (editor->getWidth(), 652);
    EXPECT_EQ (editor->getHeight(), 885);
    editor.reset();
}

TEST_P (HeadlessHost, AcceptsOnlyTheSupportedLayouts)
{
    using S = juce::AudioChannelSet;
    // An LV2 bundle declares one fixed port set (the default stereo pair), so a host can only
    // choose among layouts there for VST3.
    const bool fixedPorts = juce::String (GetParam()) == "LV2";
    const struct { S in, out; bool accepted; } cases[] = {
        { S::mono(), S::mono(), ! fixedPorts },
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::stereo(), ! fixedPorts },
        { S::stereo(), S::mono(), false },
        { S::create5point1(), S::create5point1(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST_P (HeadlessHost, RendersAnyHostBlockSizeWithoutNonFiniteOutput)
{
    for (int blockSize : { 1, 255, 256, 257, 4096 })
    {
        plugin->prepareToPlay (48000.0, blockSize);
        juce::AudioBuffer<float> buffer (2, 48000);
        testsignals::fillNoise (buffer, 11);
        render (*plugin, buffer, blockSize);
        EXPECT_TRUE (testsignals::allFinite (buffer)) << "block size " << blockSize;
        plugin->releaseResources();
    }
}

TEST_P (HeadlessHost, HostBypassGivesTheInputFiveSamplesLate)
{
    auto* bypass = plugin->getBypassParameter();
    if (bypass == nullptr)
        GTEST_SKIP() << GetParam() << " exposes no host bypass";

    plugin->prepareToPlay (48000.0, 512);
    bypass->setValue (1.0f);

    // Let the crossfade and the history clearing finish.
    juce::AudioBuffer<float> settle (2, 48000 * 2);
    testsignals::fillNoise (settle, 3);
    render (*plugin, settle, 512);

    juce::AudioBuffer<float> input (2, 4096);
    testsignals::fillNoise (input, 5);
    juce::AudioBuffer<float> output (input);
    render (*plugin, output, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 5; i < 4096; ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i - 5)) << "channel " << ch << " sample " << i;
}

TEST_P (HeadlessHost, StateSurvivesASaveAndRestore)
{
    // Values and switches set the way a host automates them, by index.
    const auto& parameters = plugin->getParameters();
    ASSERT_GE (parameters.size(), 18);
    const std::pair<int, float> edits[] = { { 3, 0.8f }, { 5, 0.25f }, { 8, 0.6f }, { 16, 0.0f }, { 17, 1.0f } };
    for (const auto& [index, value] : edits)
        parameters[index]->setValueNotifyingHost (value);

    // An LV2 host delivers parameter changes, and hears of the plug-in's, in run calls.
    const auto runOnce = [] (juce::AudioPluginInstance& instance)
    {
        juce::AudioBuffer<float> block (2, 512);
        block.clear();
        juce::MidiBuffer midi;
        instance.processBlock (block, midi);
    };
    runOnce (*plugin);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    auto second = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    runOnce (*second);

    for (const auto& [index, value] : edits)
        EXPECT_NEAR (second->getParameters()[index]->getValue(), value, 1e-6f) << "parameter " << index;

    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    EXPECT_EQ (saved, restored);
}

TEST (HeadlessHostVst3, ReportsATailThatGrowsWithTheFeedback)
{
    // A host that ends an offline render or sleeps a plug-in after its tail reads this.
    auto plugin = loadPlugin ("VST3", 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    const double plain = plugin->getTailLengthSeconds();
    EXPECT_GT (plain, 0.0);

    for (auto* p : plugin->getParameters())
        if (p->getName (128) == "Feedback")
            p->setValueNotifyingHost (0.42f);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);

    EXPECT_GT (plugin->getTailLengthSeconds(), plain);
    plugin->releaseResources();
}

// A VST3 host resets a plug-in before an offline render (JUCE's hosting does it as a VST3 host
// does: setProcessing (false), then a new activation), or releases and prepares it again at the
// same rate: the render that follows sounds as a new instance's, with nothing of what played.
TEST (HeadlessHostVst3, AResetOrANewPrepareStartsAsAFreshInstance)
{
    constexpr double rate = 48000.0;
    const auto setUp = [] (juce::AudioPluginInstance& plugin)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (128) == "Feedback")
                p->setValueNotifyingHost (1.0f);
        plugin.prepareToPlay (rate, 512);
    };
    const auto afterwards = []
    {
        // Two seconds of silence, then the drums from where the loop then is.
        juce::AudioBuffer<float> signal (2, (int) (3.0 * rate));
        testsignals::fillDrumLoop (signal, rate, 120.0);
        signal.clear (0, (int) (2.0 * rate));
        return signal;
    };

    auto fresh = loadPlugin ("VST3", rate, 512);
    ASSERT_NE (fresh, nullptr);
    setUp (*fresh);
    auto expected = afterwards();
    render (*fresh, expected, 512);
    ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f);

    for (const bool release : { false, true })
    {
        SCOPED_TRACE (release ? "released and prepared again" : "reset");
        auto played = loadPlugin ("VST3", rate, 512);
        ASSERT_NE (played, nullptr);
        setUp (*played);
        juce::AudioBuffer<float> before (2, (int) (4.0 * rate));
        testsignals::fillDrumLoop (before, rate, 120.0);
        render (*played, before, 512);

        if (release)
        {
            played->releaseResources();
            played->prepareToPlay (rate, 512);
        }
        else
        {
            played->reset();
        }

        auto heard = afterwards();
        render (*played, heard, 512);
        EXPECT_EQ (heard.getMagnitude (0, (int) (2.0 * rate)), 0.0f) << "the silence after it";
        EXPECT_EQ (testsignals::largestDifference (heard, expected, 0, expected.getNumSamples()), 0.0f);
    }
}

TEST (HeadlessHostLv2, TheBundleNamesItsMakersAddress)
{
    // An empty address shows as "foaf:mbox <>".
    const juce::File bundle (VORTELLE_LV2_PATH);
    const auto description = bundle.getChildFile ("dsp.ttl").loadFileAsString();
    EXPECT_TRUE (description.contains ("foaf:mbox <mailto:support@tovo.audio>")) << description;
}

TEST (HeadlessHostVst3, GraphAndProfileSurviveTheHostsOwnStateFormat)
{
    auto plugin = loadPlugin ("VST3", 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const Vst3State wrapped (saved);
    auto state = juce::JSON::parse (wrapped.json());
    ASSERT_NE (state.getDynamicObject(), nullptr) << wrapped.json();

    const juce::String graph = R"({"points":[{"x":0.0,"y":0.25,"t":0.0},{"x":0.5,"y":0.75,"t":0.5},{"x":1.0,"y":0.5,"t":0.0}]})";
    state.getDynamicObject()->setProperty ("timeWarp1", juce::JSON::parse (graph));
    state.getDynamicObject()->setProperty ("mode folder", "RELEASE");
    state.getDynamicObject()->setProperty ("mode name", "CLEAN WARP");
    const auto edited = wrapped.withJson (juce::JSON::toString (state, false, 15));
    EXPECT_EQ (wrapped.withJson (wrapped.json()), saved);

    auto second = loadPlugin ("VST3", 48000.0, 512);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (edited.getData(), (int) edited.getSize());
    juce::MemoryBlock restored;
    second->getStateInformation (restored);
    const auto back = juce::JSON::parse (Vst3State (restored).json());

    EXPECT_EQ (back["mode folder"].toString(), "RELEASE");
    EXPECT_EQ (back["mode name"].toString(), "CLEAN WARP");
    const auto points = back["timeWarp1"]["points"];
    ASSERT_EQ (points.size(), 3);
    EXPECT_NEAR ((double) points[1]["y"], 0.75, 1e-6);
    EXPECT_NEAR ((double) points[2]["y"], 0.5, 1e-6);
    EXPECT_NEAR ((double) points[1]["t"], 0.5, 1e-6);
}

// An LV2 host hears of the plug-in's parameter values in run calls.
static void runOneSilentBlock (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (block, midi);
}

// The plug-in's own state text inside what a host saved.
static juce::String pluginStateText (const juce::String& format, const juce::MemoryBlock& saved)
{
    if (format == "VST3")
        return Vst3State (saved).json();

    // JUCE's LV2 wrapper keeps the plug-in's bytes in its own base-64 form inside the TTL.
    juce::MemoryBlock own;
    own.fromBase64Encoding (saved.toString().fromFirstOccurrenceOf (":StateString> \"", false, false).upToFirstOccurrenceOf ("\"", false, false));
    return own.toString();
}

// A data folder holding the factory start preset before the bundle is loaded: the instance
// starts on it, and what the host saves names it and holds its values.
class HeadlessHostStartPreset : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        previousDataFolder = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        dataFolder = juce::File::createTempFile ("vortelle-host-start");
        const auto preset = dataFolder.getChildFile ("TOVO Audio/presets/Vortelle/Glitch/Basic Glitch.tovo");
        ASSERT_TRUE (preset.getParentDirectory().createDirectory().wasOk());
        const juce::String state = R"({"pluginName":"Vortelle","2":0.8125,"5":0.3125,"12":0.4375,"36":0.0,"37":1.0,"42":0.857142866,)"
                                   R"("pingPong":false,"pitchQuant":true,"timeWarp1":{"points":[{"x":0.0,"y":0.0,"t":0.0},{"x":1.0,"y":1.0,"t":0.0}]},)"
                                   R"("mode folder":"RELEASE","mode name":"FILTER SPAM"})";
        ASSERT_TRUE (preset.replaceWithText (R"({"name":"Basic Glitch","plugin":"Vortelle","vendor":"TOVO Audio",)"
                                             R"("preset_id":"0123456789abcdef0123456789abcdef","format_version":1,"state":)" + state + "}"));
        setenv ("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        setenv ("XDG_DATA_HOME", previousDataFolder.toRawUTF8(), 1);
        dataFolder.deleteRecursively();
    }

    juce::String previousDataFolder;
    juce::File dataFolder;
};

TEST_P (HeadlessHostStartPreset, ANewInstanceStartsOnTheFactoryStartPreset)
{
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    runOneSilentBlock (*plugin);

    const std::pair<const char*, float> expected[] = { { "Pitch", 0.8125f }, { "Scatter", 0.3125f }, { "Feedback", 0.4375f }, { "Pitch Quantization", 1.0f } };
    for (const auto& [name, value] : expected)
        for (auto* p : plugin->getParameters())
            if (p->getName (128) == name)
                EXPECT_NEAR (p->getValue(), value, 1e-6f) << name;

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto text = pluginStateText (GetParam(), saved);

    const auto state = juce::JSON::parse (text);
    ASSERT_NE (state.getDynamicObject(), nullptr) << saved.toString();
    EXPECT_EQ (state["editorState"]["presetName"].toString(), "Basic Glitch");
    EXPECT_EQ (state["editorState"]["presetId"].toString(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ (state["mode name"].toString(), "FILTER SPAM");
    EXPECT_NEAR ((double) state["2"], 0.8125, 1e-6);
    EXPECT_NEAR ((double) state["12"], 0.4375, 1e-6);
}

// The factory content as a user gets it: installed by the generator's install command into an
// empty data folder before the bundle loads.
class HeadlessHostFactoryContent : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        previousDataFolder = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
        dataFolder = juce::File::createTempFile ("vortelle-host-factory");
        ASSERT_TRUE (dataFolder.createDirectory().wasOk());
        setenv ("XDG_DATA_HOME", dataFolder.getFullPathName().toRawUTF8(), 1);

        juce::ChildProcess installer;
        ASSERT_TRUE (installer.start (juce::StringArray { VORTELLE_FACTORY_TOOL, "install", VORTELLE_FACTORY_CONTENT }));
        const auto output = installer.readAllProcessOutput();
        ASSERT_EQ (installer.getExitCode(), 0u) << output;
    }

    void TearDown() override
    {
        setenv ("XDG_DATA_HOME", previousDataFolder.toRawUTF8(), 1);
        dataFolder.deleteRecursively();
    }

    juce::String previousDataFolder;
    juce::File dataFolder;
};

TEST_P (HeadlessHostFactoryContent, ANewInstanceStartsOnBasicGlitch)
{
    const auto file = juce::File (VORTELLE_FACTORY_CONTENT).getChildFile ("presets/Vortelle/Glitch/Basic Glitch.tovo");
    const auto factory = juce::JSON::parse (file.loadFileAsString());
    ASSERT_NE (factory.getDynamicObject(), nullptr);

    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    runOneSilentBlock (*plugin);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    plugin->releaseResources();

    const auto state = juce::JSON::parse (pluginStateText (GetParam(), saved));
    ASSERT_NE (state.getDynamicObject(), nullptr) << saved.toString();

    EXPECT_EQ (state["editorState"]["presetName"].toString(), "Basic Glitch");
    EXPECT_EQ (state["editorState"]["presetId"].toString(), factory["preset_id"].toString());
    for (const auto* key : { "mode folder", "mode name" })
        EXPECT_EQ (state[key].toString(), factory["state"][key].toString()) << key;
    for (const auto* key : { "1", "8", "9", "10", "42" })
        EXPECT_NEAR ((double) state[key], (double) factory["state"][key], 1e-6) << key;
}

// A host recalls a preset while audio plays: the preset's state, then the program, handed to
// the bundle between two blocks while its message loop runs as a host's would, so the plug-in's
// timers fire in the middle of the playback. Nothing that lands after the recall may step
// further than the recalled sound steps by itself: an instance that played it from the start,
// over the same stretch of its pattern (its pitch sweeps step a sine far more than the sine does).
TEST_P (HeadlessHostFactoryContent, APresetRecalledWhileASinePlaysLandsWithoutALateStep)
{
    if (juce::String (GetParam()) != "VST3")
        GTEST_SKIP() << "the recall is measured through the VST3 state";

    const auto file = juce::File (VORTELLE_FACTORY_CONTENT).getChildFile ("presets/Vortelle/Texture/Warm Haze.tovo");
    const auto preset = juce::JSON::parse (file.loadFileAsString());
    ASSERT_NE (preset["state"].getDynamicObject(), nullptr);

    auto recalled = preset["state"].clone();
    auto* editor = new juce::DynamicObject();
    editor->setProperty ("presetName", preset["name"]);
    editor->setProperty ("presetId", preset["preset_id"]);
    editor->setProperty ("presetFile", dataFolder.getChildFile ("TOVO Audio/presets/Vortelle/Texture/Warm Haze.tovo").getFullPathName());
    recalled.getDynamicObject()->setProperty ("editorState", juce::var (editor));
    const auto recalledText = juce::JSON::toString (recalled, false, 15);

    struct Case { double rate; int blockSize; };
    const Case cases[] = { { 44100.0, 64 }, { 44100.0, 256 }, { 44100.0, 1024 }, { 48000.0, 64 }, { 48000.0, 256 }, { 48000.0, 1024 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, blocks of " + juce::String (c.blockSize));
        // Half a second in, on a block boundary: the history holds the sine by then.
        const int recallAt = ((int) c.rate / 2 / c.blockSize) * c.blockSize;
        const auto play = [&] (bool fromTheStart)
        {
            auto plugin = loadPlugin (GetParam(), c.rate, c.blockSize);
            juce::AudioBuffer<float> buffer (2, recallAt + 2 * (int) c.rate);
            if (plugin == nullptr)
                return buffer;

            juce::MemoryBlock current;
            plugin->getStateInformation (current);
            const auto hostState = Vst3State (current).withJson (recalledText);
            const auto recall = [&]
            {
                plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());
                plugin->setCurrentProgram (0);
            };
            if (fromTheStart)
                recall();
            plugin->prepareToPlay (c.rate, c.blockSize);

            testsignals::fillSine (buffer, 440.0, c.rate, 0.25f);
            juce::MidiBuffer midi;
            const auto started = juce::Time::getMillisecondCounterHiRes();
            for (int pos = 0; pos < buffer.getNumSamples(); pos += c.blockSize)
            {
                if (pos == recallAt && ! fromTheStart)
                    recall();
                const int n = juce::jmin (c.blockSize, buffer.getNumSamples() - pos);
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, pos, n);
                plugin->processBlock (view, midi);

                // As fast as a host plays: the message loop runs until the audio's own time.
                const double due = started + 1000.0 * (pos + n) / c.rate;
                juce::MessageManager::getInstance()->runDispatchLoopUntil (0);
                while (! fromTheStart && juce::Time::getMillisecondCounterHiRes() < due)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
            }
            plugin->releaseResources();
            return buffer;
        };

        const float ownStep = testsignals::largestStep (play (true), recallAt, INT_MAX);
        const float afterRecall = testsignals::largestStep (play (false), recallAt + 1, INT_MAX);
        std::cout << "[recall] " << c.rate << " Hz, blocks of " << c.blockSize << ": largest step after the recall "
                  << afterRecall << ", the recalled sound's own " << ownStep << std::endl;
        EXPECT_GT (ownStep, 0.0f);
        EXPECT_LT (afterRecall, 2.0f * ownStep);
    }
}

// Files crafted to crash or stall a reader, in every folder the plug-in reads from disk, next to
// the factory content: a host loading the VST3 and opening its window must go on as usual.
TEST_P (HeadlessHostFactoryContent, LoadsAndPaintsItsWindowWithHostileFilesInItsFolders)
{
    if (juce::String (GetParam()) == "LV2" && std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "an LV2 editor needs a display";

    const auto settings = dataFolder.getChildFile ("TOVO Audio/settings/Vortelle");
    const auto presets = dataFolder.getChildFile ("TOVO Audio/presets/Vortelle");
    const auto write = [] (const juce::File& file, const void* data, size_t size)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (data, size));
    };
    const auto writeText = [&] (const juce::File& file, const std::string& text) { write (file, text.data(), text.size()); };
    const auto writeBlock = [&] (const juce::File& file, const juce::MemoryBlock& block) { write (file, block.getData(), block.getSize()); };

    writeText (presets.getChildFile ("Glitch/Deep.tovo"), hostile::singleQuoteNesting (1'000'000));
    writeText (presets.getChildFile ("Evil/Keys.tovo"), hostile::objectOfKeys (400'000));
    writeText (presets.getChildFile ("Evil/Deep.tovo"), hostile::singleQuoteNesting (1'000'000));
    writeText (settings.getChildFile ("preset_metadata.xml"), hostile::objectOfKeys (499'000));
    writeBlock (settings.getChildFile ("thumbnails/Evil.png"), hostile::gif (1, 1, 13));
    writeBlock (settings.getChildFile ("thumbnails/Glitch.png"), hostile::gif (1, 20000, 8));
    for (const auto* picture : { "warp.png", "screenbg.png", "profile_panel_stripped.png" })
        writeBlock (settings.getChildFile ("sd images").getChildFile (picture), hostile::gif (1, 20000, 8));

    // Each knob shows the one profile folder it has, whatever the profile: its only frame is a
    // picture that passes the checks before decoding and crashed JUCE's decoders, or one
    // declaring a million pixels each way. The same pictures are the factory packs' pictures and
    // that of a pack an older version imported with its Cover.png.
    const auto crafted = hostile::picturesThatCrashedTheDecoders();
    const char* knobs[] = { "rateHz", "pitch", "scatter", "feedback", "macro1", "macro2", "macro3", "macro4" };
    for (size_t i = 0; i < std::size (knobs); ++i)
        writeBlock (settings.getChildFile ("knobFrames").getChildFile (knobs[i]).getChildFile ("CLEAN WARP").getChildFile (juce::String (knobs[i]) + "_000.png"),
                    i < crafted.size() ? crafted[i].bytes : hostile::pngDeclaring (1'000'000, 1'000'000));
    const char* packs[] = { "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" };
    for (size_t i = 0; i < std::size (packs); ++i)
        writeBlock (settings.getChildFile ("thumbnails").getChildFile (juce::String (packs[i]) + ".png"), crafted[i % crafted.size()].bytes);
    juce::MemoryBlock preset;
    ASSERT_TRUE (juce::File (VORTELLE_FACTORY_CONTENT).getChildFile ("presets/Vortelle/Glitch/Bit Skipper.tovo").loadFileAsData (preset));
    writeBlock (presets.getChildFile ("Downloaded/Bit Skipper.tovo"), preset);
    writeBlock (presets.getChildFile ("Downloaded/Cover.png"), crafted[0].bytes);
    writeBlock (settings.getChildFile ("thumbnails/Downloaded.png"), crafted[0].bytes);

    const auto started = juce::Time::getMillisecondCounterHiRes();
    auto plugin = loadPlugin (GetParam(), 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    runOneSilentBlock (*plugin);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditor());
    ASSERT_NE (editor, nullptr);
    const auto painted = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_TRUE (painted.isValid());
    // On a display the plug-in's own window is shown and paints its knobs, decoding their frames.
    if (std::getenv ("DISPLAY") != nullptr)
    {
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
        // Left on the desktop: the editor takes the plug-in's view away before its window goes.
    }
    // Told, not held to: a time limit would fail on a busy machine. A stall shows here.
    RecordProperty ("load_and_paint_ms", juce::roundToInt (juce::Time::getMillisecondCounterHiRes() - started));
    editor.reset();

    // The good content is all there: the instance still starts on the factory start preset.
    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);
    const auto state = juce::JSON::parse (pluginStateText (GetParam(), saved));
    EXPECT_EQ (state["editorState"]["presetName"].toString(), "Basic Glitch");
}

INSTANTIATE_TEST_SUITE_P (Formats, HeadlessHostFactoryContent, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

INSTANTIATE_TEST_SUITE_P (Formats, HeadlessHostStartPreset, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

INSTANTIATE_TEST_SUITE_P (Formats, HeadlessHost, ::testing::Values ("VST3", "LV2"),
                          [] (const auto& info) { return std::string (info.param); });

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    auto folder = juce::File::createTempFile ("vortelle-host-data");
    folder.createDirectory();
    setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    folder.deleteRecursively();
    return result;
}
