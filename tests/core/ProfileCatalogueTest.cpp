/*
 * Checks the profile catalogue through a real processor: its built-in folders, the four macro
 * values remembered per mode, and its answer to unusable user files. A load passes through
 * findAndLoad, whose last argument marks a replay; the tests then read back the current mode, the
 * macros and the remembered slots. Those slots carry over from one load to the next, so the order
 * of loads and macro edits inside a test decides the expected numbers.
 */
#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProfileMacros.h"

namespace
{
// User profiles in a sub-folder of "sd modes", removed again afterwards.
struct UserProfiles
{
    // The folder name "Mine" is also the folder argument that findAndLoad gets for these files.
    explicit UserProfiles (GranularEffectAudioProcessor& p) : folder (juce::File (p.modesFolder).getChildFile ("Mine"))
    {
        folder.createDirectory();
    }
    // Runs on an early return from a failed ASSERT too, so files do not leak into later tests.
    ~UserProfiles() { folder.deleteRecursively(); }

    void add (const juce::String& name, const juce::String& text) { folder.getChildFile (name + ".mode").replaceWithText (text); }

    juce::File folder;
};
}

TEST (ProfileCatalogue, ListsTheCompiledInProfilesFirst)
{
    GranularEffectAudioProcessor processor;
    const auto& folders = processor.modeBrowserModel.folders;
    // The loop below indexes folders 0 and 1, so a shorter list has to end the test here.
    ASSERT_GE (folders.size(), 2u);

    for (size_t f = 0; f < 2; ++f)
    {
        const auto& builtIn = ModesConfig::folders()[f];
        EXPECT_EQ (folders[f].name, builtIn.name);
        ASSERT_EQ (folders[f].presets.size(), builtIn.presets.size());
        for (size_t i = 0; i < builtIn.presets.size(); ++i)
            EXPECT_EQ (folders[f].presets[i].name, builtIn.presets[i].name);
    }
}

TEST (ProfileCatalogue, UserLoadsSwapTheMacroMemoryAndReplaysDoNot)
{
    GranularEffectAudioProcessor processor;
    auto& catalogue = processor.modeBrowserModel;

    catalogue.findAndLoad ("RELEASE", "FLANGE WARP", false);
    profilemacros::set (processor, { 0.1f, 0.2f, 0.3f, 0.4f });

    // Leaving FLANGE WARP stores 0.1 to 0.4 in its slot, and CLEAN WARP brings its own 0, 0.5, 1,
    // 0. The load back below proves that the first set was kept.
    catalogue.findAndLoad ("RELEASE", "CLEAN WARP", false);
    EXPECT_EQ (processor.getCurrentMode(), CLEAN_WARP);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.0f }));

    catalogue.findAndLoad ("RELEASE", "FLANGE WARP", false);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));

    // A replay (host restore, undo) applies the profile but leaves the macros and the memory.
    const auto memory = [&processor]
    {
        std::vector<std::vector<float>> slots;
        for (auto mode : ModeUtils::allModes)
            slots.push_back (processor.modesInit.getCurrentModeMacroValues (mode));
        return slots;
    };
    const auto memoryBefore = memory();
    catalogue.findAndLoad ("RELEASE", "HARMO-NICER", true);
    EXPECT_EQ (processor.parameters.macro1Amount->getMyName(), "Harmonize");
    EXPECT_EQ (processor.getCurrentMode(), HARMO_NICER);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));
    EXPECT_EQ (memory(), memoryBefore);

    // Entering a "v2" profile uses FLANGE WARP's slot.
    profilemacros::set (processor, { 0.25f, 0.25f, 0.25f, 0.25f });
    // The 0.25s were set while HARMO-NICER was current, so this load files them in that slot,
    // although a replay had entered it.
    catalogue.findAndLoad ("v2", "FilterVerb2", false);
    EXPECT_EQ (processor.getCurrentMode(), FLANGE_WARP);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));
    EXPECT_EQ (processor.modesInit.getCurrentModeMacroValues (HARMO_NICER), (std::vector<float> { 0.25f, 0.25f, 0.25f, 0.25f }));
}

TEST (ProfileCatalogue, UserFilesThatAreNotProfilesLeaveStateAndSelectionAlone)
{
    GranularEffectAudioProcessor processor;
    auto& catalogue = processor.modeBrowserModel;
    UserProfiles files (processor);

    catalogue.findAndLoad ("RELEASE", "FLANGE WARP", false);
    files.add ("Copy", processor.getModeState());
    // Three ways to be unusable: JSON cut off in the middle, no text at all, and valid JSON
    // without "interLinks".
    files.add ("Broken", "{ \"interLinks\": [");
    files.add ("Empty", "");
    files.add ("NoLinks", "{ \"modeParameters\": { \"3\": 0.9 } }");
    catalogue.refresh();

    catalogue.findAndLoad ("RELEASE", "LO-FIZZLY", false);
    // Distinct macro values make a slot swap visible if a rejected file triggers one.
    profilemacros::set (processor, { 0.6f, 0.7f, 0.8f, 0.9f });
    const auto profile = processor.getModeState();

    for (const auto* name : { "Broken", "Empty", "NoLinks" })
    {
        catalogue.findAndLoad ("Mine", name, false);
        EXPECT_EQ (catalogue.currentPreset, "LO-FIZZLY") << name;
        EXPECT_EQ (processor.getModeState(), profile) << name;
        EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.6f, 0.7f, 0.8f, 0.9f })) << name;
    }

    // A saved copy loads as a user profile, in FLANGE WARP's slot.
    const auto flangeSlot = processor.modesInit.getCurrentModeMacroValues (FLANGE_WARP);
    catalogue.findAndLoad ("Mine", "Copy", false);
    EXPECT_EQ (catalogue.currentPreset, "Copy");
    EXPECT_EQ (processor.parameters.macro1Amount->getMyName(), "MODULATION");
    EXPECT_EQ (profilemacros::values (processor), flangeSlot);
}
