/*
 * Checks the factory content on disk by loading it into real processors. The preset tests run once
 * for each factory preset and once for INIT, and compare exact text or captured state, so a change
 * of number format or key order shows up as well as a change of value. The other tests look at the
 * collection as a whole: packs, ids, pictures, shapes, and whether a second run of the generator
 * gives the same bytes. The shapes test replaces and then deletes "sd shapes" under the plugin's
 * root folder, so it must not run beside anything else that uses that folder.
 */
#include <gtest/gtest.h>

#include "tests/resources/FactorySoundRig.h"

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "preset_library/FormattedVarFile.h"

#include <set>

using namespace factorysound;

namespace
{
juce::File settingsContent() { return contentFolder().getChildFile ("settings").getChildFile ("Vortelle"); }

class FactoryPresetFile : public ::testing::TestWithParam<FactoryPreset> {};

std::vector<FactoryPreset> presetsAndInit()
{
    auto presets = loadFactoryPresets();
    const auto init = settingsContent().getChildFile ("INIT.tovo");
    const auto text = init.loadFileAsString();
    // INIT goes under a pack name of its own, so it gets the same checks as the others without
    // adding to the count of one of the six packs.
    presets.push_back ({ "Settings", "INIT", init, text, juce::JSON::parse (text) });
    return presets;
}
}

TEST_P (FactoryPresetFile, IsOneLineOfJsonWithTheLibraryHeaderInOrder)
{
    const auto& preset = GetParam();

    // One line, exactly as the library's own writer puts a preset on disk.
    EXPECT_FALSE (preset.text.trimCharactersAtEnd ("\r\n").containsAnyOf ("\r\n"));
    // The untrimmed text is compared, so key order, number format and the end of the line all have
    // to match the writer's.
    EXPECT_EQ (preset.text, plain_preset_manager::presets::formatVarText (preset.object));

    auto* object = preset.object.getDynamicObject();
    ASSERT_NE (object, nullptr);
    juce::StringArray keys;
    for (const auto& property : object->getProperties())
        keys.add (property.name.toString());
    // A DynamicObject keeps its properties in the order they were parsed, so the joined names show
    // the order in the file.
    EXPECT_EQ (keys.joinIntoString (","), "name,plugin,plugin_version,vendor,preset_id,format_version,state");

    EXPECT_EQ (preset.object["name"].toString(), preset.name);
    EXPECT_EQ (preset.object["plugin"].toString(), "Vortelle");
    EXPECT_EQ (preset.object["vendor"].toString(), "TOVO Audio");
    // A version written as 1.0 would parse as a double and still cast to 1, so the type is checked
    // separately.
    EXPECT_TRUE (preset.object["format_version"].isInt());
    EXPECT_EQ ((int) preset.object["format_version"], 1);

    const auto id = preset.object["preset_id"].toString();
    // containsOnly accepts a string of any length, even an empty one, so the length needs its own
    // check.
    EXPECT_EQ (id.length(), 32);
    EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
}

TEST_P (FactoryPresetFile, LoadsIntoAFreshInstanceAndSavesTheSameState)
{
    const auto& preset = GetParam();
    const auto state = preset.object["state"];

    GranularEffectAudioProcessor processor;
    ASSERT_TRUE (processor.restorePresetState (state));
    // Two vars that hold separate objects do not compare equal whatever their contents, so both
    // sides are turned into text, on one line with up to 15 decimals.
    EXPECT_EQ (juce::JSON::toString (processor.createPresetState(), true, 15), juce::JSON::toString (state, true, 15));
}

// Some profiles leave internal values where the profile before put them: a preset brings its
// own, so it sounds the same whatever was loaded before it.
TEST_P (FactoryPresetFile, SoundsTheSameWhicheverProfileWasInForceBeforeIt)
{
    const auto state = GetParam().object["state"];
    GranularEffectAudioProcessor fresh;
    ASSERT_TRUE (fresh.restorePresetState (state));
    const auto expected = fresh.capturePresetComparisonState();

    // One processor goes through all the profiles, so every round also starts from what the rounds
    // before it left behind.
    GranularEffectAudioProcessor processor;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
        {
            SCOPED_TRACE (entry.name.toStdString());
            processor.modeBrowserModel.findAndLoad (folder.name, entry.name, false);
            ASSERT_TRUE (processor.restorePresetState (state));
            EXPECT_EQ (processor.capturePresetComparisonState(), expected);
        }
}

// The preset list is built when googletest registers the tests, before a test body runs, so the
// content folder has to be in place by then.
INSTANTIATE_TEST_SUITE_P (Factory, FactoryPresetFile, ::testing::ValuesIn (presetsAndInit()), presetTestName);

TEST (FactoryContent, HasSixPacksOfFiveOrMoreWithUniqueIds)
{
    std::map<juce::String, int> perPack;
    std::set<juce::String> ids;
    const auto presets = presetsAndInit();
    for (const auto& preset : presets)
    {
        ++perPack[preset.pack];
        // INIT is in this list too, so its id must differ from those of the packs.
        EXPECT_TRUE (ids.insert (preset.object["preset_id"].toString()).second) << preset.pack << "/" << preset.name;
    }

    // Looking up a pack that has no presets adds it with a count of 0, which then fails the
    // comparison.
    for (const auto* pack : { "Glitch", "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" })
        EXPECT_GE (perPack[pack], 5) << pack;
    EXPECT_TRUE (contentFolder().getChildFile ("presets/Vortelle/Glitch/Basic Glitch.tovo").existsAsFile());
}

TEST (FactoryContent, InitIsTheFirstProfileWithDefaultValues)
{
    const auto init = juce::JSON::parse (settingsContent().getChildFile ("INIT.tovo").loadFileAsString());
    const auto state = init["state"];
    EXPECT_EQ (state["mode folder"].toString(), "RELEASE");
    EXPECT_EQ (state["mode name"].toString(), "FLANGE WARP");

    GranularEffectAudioProcessor fresh;
    // The macros start where the profile puts them.
    const std::set<MPF*> macros { fresh.parameters.macro1Amount, fresh.parameters.macro2Amount,
                                  fresh.parameters.macro3Amount, fresh.parameters.macro4Amount };
    for (auto* parameter : fresh.parameters.getBasicMPFs())
    {
        if (macros.count (parameter) == 0)
        {
            // JUCE gives default values on the normalised scale of 0 to 1, so the state has to
            // hold normalised values too, not the ones shown to the user.
            const auto defaultValue = static_cast<juce::AudioProcessorParameter*> (parameter)->getDefaultValue();
            EXPECT_FLOAT_EQ ((float) state[juce::Identifier (juce::String (parameter->id))], defaultValue) << parameter->name;
        }
    }
    // The plain graph: the straight line the curve's reset draws.
    fresh.parameters.timeWarp.formula.resetPoints();
    // resetPoints has to come first: this instance is the yardstick, and its curve must be the
    // straight line before its state is taken.
    EXPECT_EQ (juce::JSON::toString (state["timeWarp1"], true, 15), juce::JSON::toString (fresh.parameters.timeWarp.getState(), true, 15));
}

TEST (FactoryContent, EveryPackHasItsOwnPictureAndThereAreGenericOnes)
{
    std::set<juce::int64> pictures;
    // An ASSERT inside a lambda leaves just the lambda, so one broken picture does not keep the
    // others from being checked.
    auto check = [&] (const juce::File& file)
    {
        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid()) << file.getFullPathName();
        EXPECT_EQ (image.getWidth(), 350);
        EXPECT_EQ (image.getHeight(), 350);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // The set is shared by pack and generic pictures, so none may repeat across the two
        // groups. It is the file's bytes that are hashed, so the same picture encoded differently
        // counts as another one.
        EXPECT_TRUE (pictures.insert ((juce::int64) bytes.toBase64Encoding().hashCode64()).second) << "the same picture twice: " << file.getFileName();
    };

    for (const auto* pack : { "Glitch", "Harmonic", "Texture", "Rhythmic", "Space", "Extreme" })
        check (settingsContent().getChildFile ("thumbnails").getChildFile (juce::String (pack) + ".png"));

    const auto generic = settingsContent().getChildFile ("generic").findChildFiles (juce::File::findFiles, false, "*.png");
    EXPECT_GE (generic.size(), 3);
    for (const auto& file : generic)
        check (file);
}

TEST (FactoryContent, TheGraphResetFindsTheCurveANewInstanceStartsWith)
{
    // The shapes catalogue lists the sub-folders of "sd shapes": install them where it looks.
    const auto shapes = VeskUtils::miscRootFolder().getChildFile ("sd shapes");
    // Shapes left by an earlier run would be listed and counted with the new ones.
    shapes.deleteRecursively();
    ASSERT_TRUE (settingsContent().getChildFile ("sd shapes").copyDirectoryTo (shapes));

    GranularEffectAudioProcessor processor;
    // Taken before a shape is loaded, as this is what "-- Init --" must lead back to at the end.
    const auto initial = processor.getGraphStateAsString();
    // The refresh has to follow the copy, or the loop below would not see the installed folders.
    processor.shapeBrowserModel.refresh();

    int shapeCount = 0;
    for (auto& folder : processor.shapeBrowserModel.folders)
        for (auto& entry : folder.presets)
        {
            // Every shape is a curve the graph takes.
            processor.parameters.timeWarp.formula.resetPoints();
            // Starting each shape from the reset curve makes an unchanged graph mean that the
            // shape did not load. Ramp Up is the one shape allowed to leave it unchanged.
            const auto before = processor.getGraphStateAsString();
            processor.shapeBrowserModel.findAndLoad (folder.name, entry.name, false);
            if (! (folder.name == "Basic" && entry.name == "Ramp Up"))
            {
                EXPECT_NE (processor.getGraphStateAsString(), before) << folder.name << "/" << entry.name;
            }
            ++shapeCount;
        }
    EXPECT_GE (shapeCount, 13);

    // Resetting first makes sure that a match below is not a leftover of the last shape loaded.
    processor.parameters.timeWarp.formula.resetPoints();
    processor.shapeBrowserModel.findAndLoad ("Basic", "-- Init --", false);
    EXPECT_EQ (processor.getGraphStateAsString(), initial);
    shapes.deleteRecursively();
}

TEST (FactoryGenerator, ASecondRunWritesTheSameBytes)
{
    // createTempFile just picks an unused path and creates nothing there.
    const auto again = juce::File::createTempFile ("vortelle-factory-again");
    juce::ChildProcess generator;
    ASSERT_TRUE (generator.start (juce::StringArray { VORTELLE_FACTORY_TOOL, "generate", VORTELLE_FACTORY_RECIPES,
                                                      VORTELLE_FACTORY_SHAPES, again.getFullPathName() }));
    // Reading to the end of the output waits for the generator to finish, so the exit code is
    // asked for afterwards.
    const auto output = generator.readAllProcessOutput();
    ASSERT_EQ (generator.getExitCode(), 0u) << output;

    const auto files = contentFolder().findChildFiles (juce::File::findFiles, true);
    // Equal counts catch files the second run adds; the loop catches those it lacks, as a missing
    // twin leaves an empty block that differs from a file with content.
    EXPECT_EQ ((int) again.findChildFiles (juce::File::findFiles, true).size(), files.size());
    for (const auto& file : files)
    {
        const auto twin = again.getChildFile (file.getRelativePathFrom (contentFolder()));
        juce::MemoryBlock first, second;
        file.loadFileAsData (first);
        twin.loadFileAsData (second);
        EXPECT_TRUE (first == second) << file.getRelativePathFrom (contentFolder());
    }
    again.deleteRecursively();
}
