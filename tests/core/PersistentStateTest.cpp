/*
 * Checks how settings travel between a PersistentState's fields and its config file on disk. The
 * file-based tests first point an instance at a freshly emptied folder, then load, save or
 * serialize, and judge the result through the fields or a second instance, so values must really
 * pass through the file. Together they pin defaults, tolerance of malformed text and merging
 * between instances. The last test checks only the folder paths.
 */
#include <gtest/gtest.h>

#include "core/PersistentState.h"
#include "core/VeskUtils.h"

namespace
{
// Deletes the named folder and returns a path inside it, so neither file nor parent exists
// afterwards. Each test needs its own name, or it would wipe another's file.
juce::File freshConfigFile (const juce::String& name)
{
    auto folder = VeskUtils::miscRootFolder().getChildFile ("state-tests").getChildFile (name);
    folder.deleteRecursively();
    return folder.getChildFile ("config");
}
}

TEST (PersistentState, MissingFileIsCreatedWithTheDefaultsInsideNewFolders)
{
    PersistentState state;
    state.file = freshConfigFile ("missing");
    ASSERT_FALSE (state.file.getParentDirectory().exists());

    state.load();

    ASSERT_TRUE (state.file.existsAsFile());
    const auto text = state.file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_LT (text.indexOf ("resizeRatio"), text.indexOf ("showWaveformVisualizer"));
    EXPECT_LT (text.indexOf ("safetyLimiter"), text.indexOf ("lightTheme"));

    PersistentState reread;
    reread.file = state.file;
    reread.deserialize();
    EXPECT_FLOAT_EQ (reread.resizeRatio, 0.175f);
    EXPECT_TRUE (reread.showWaveformVisualizer);
    EXPECT_TRUE (reread.showTooltips);
    EXPECT_TRUE (reread.safetyLimiter);
    EXPECT_FALSE (reread.lightTheme);
}

TEST (PersistentState, RoundTripsEveryField)
{
    PersistentState state;
    state.file = freshConfigFile ("roundtrip");
    // Every value here differs from its default, so a field lost in writing or reading would show
    // up.
    state.resizeRatio = 0.3125f;
    state.showWaveformVisualizer = false;
    state.showTooltips = false;
    state.safetyLimiter = false;
    state.lightTheme = true;
    state.serialize();

    PersistentState reread;
    reread.file = state.file;
    reread.load();
    EXPECT_FLOAT_EQ (reread.resizeRatio, 0.3125f);
    EXPECT_FALSE (reread.showWaveformVisualizer);
    EXPECT_FALSE (reread.showTooltips);
    EXPECT_FALSE (reread.safetyLimiter);
    EXPECT_TRUE (reread.lightTheme);
}

TEST (PersistentState, KeysAreReadOneByOneAsVarsConvertAndBadOnesFallBackToDefaults)
{
    // Columns after the text are the expected resizeRatio, showTooltips and lightTheme. Text that
    // is not an object gives all defaults, while one bad key leaves its neighbours intact. A ratio
    // of -4 falls back to 0.175 rather than the lower limit, but 0.05 is raised to about 0.083 and
    // 2 is cut to 1.
    const struct { const char* text; float ratio; bool tooltips; bool light; } cases[] = {
        { "", 0.175f, true, false },
        { "not json at all {", 0.175f, true, false },
        { "[1, 2, 3]", 0.175f, true, false },
        { "{\"resizeRatio\": \"big\", \"showTooltips\": false}", 0.175f, false, false },
        { "{\"resizeRatio\": -4, \"lightTheme\": true}", 0.175f, true, true },
        { "{\"resizeRatio\": 1e400}", 1.0f, true, false },
        { "{\"resizeRatio\": 0.25, \"showTooltips\": \"no\"}", 0.25f, false, false },
        { "{\"showTooltips\": 0.0, \"lightTheme\": 1.0}", 0.175f, false, true },
        { "{\"showTooltips\": \"false\", \"lightTheme\": \"true\"}", 0.175f, false, true },
        { "{\"showTooltips\": 0, \"lightTheme\": 2}", 0.175f, false, true },
        { "{\"resizeRatio\": \"0.3\"}", 0.3f, true, false },
        // The window's own range: one twelfth of the design to the design itself.
        { "{\"resizeRatio\": 2}", 1.0f, true, false },
        { "{\"resizeRatio\": 0.05}", 310.0f / 3728.0f, true, false },
    };

    for (const auto& c : cases)
    {
        PersistentState state;
        state.file = freshConfigFile ("bad");
        state.file.getParentDirectory().createDirectory();
        state.file.replaceWithText (c.text);
        // Matches no expected ratio, so load must overwrite it even when the file has no usable
        // value.
        state.resizeRatio = 9.0f;
        state.load();
        EXPECT_FLOAT_EQ (state.resizeRatio, c.ratio) << c.text;
        EXPECT_EQ (state.showTooltips, c.tooltips) << c.text;
        EXPECT_EQ (state.lightTheme, c.light) << c.text;
        EXPECT_TRUE (state.safetyLimiter) << c.text;
    }
}

TEST (PersistentState, SavingOneFieldKeepsWhatAnotherInstanceWroteMeanwhile)
{
    const auto file = freshConfigFile ("shared");
    PersistentState early, late;
    early.file = late.file = file;
    // Both instances load before either changes anything, so early's memory is stale once late
    // saves.
    early.load();
    late.load();

    late.lightTheme = true;
    late.save (PersistentState::Field::lightTheme);
    early.resizeRatio = 0.25f;
    // Must merge just this field into the file; writing all of early's fields would turn
    // lightTheme back to false.
    early.save (PersistentState::Field::resizeRatio);
    early.showTooltips = false;
    early.save (PersistentState::Field::showTooltips);

    PersistentState reread;
    reread.file = file;
    reread.deserialize();
    EXPECT_TRUE (reread.lightTheme);
    EXPECT_FLOAT_EQ (reread.resizeRatio, 0.25f);
    EXPECT_FALSE (reread.showTooltips);
    EXPECT_TRUE (reread.safetyLimiter);
    // Saving does not pull the other instance's change into early's own fields.
    EXPECT_FALSE (early.lightTheme);
}

TEST (PersistentState, DeeplyNestedFileFallsBackToDefaultsWithoutOverflowingTheStack)
{
    PersistentState state;
    state.file = freshConfigFile ("deep");
    state.file.getParentDirectory().createDirectory();
    // The valid showTooltips comes before a million unclosed objects, so getting true back shows
    // the whole file was rejected, not read up to the nesting.
    state.file.replaceWithText ("{\"showTooltips\": false, \"x\": " + juce::String::repeatedString ("{\"a\": ", 1000000));
    state.load();
    EXPECT_TRUE (state.showTooltips);
}

TEST (PersistentState, SettingsLiveUnderTheUsersDataFolder)
{
    const auto root = VeskUtils::miscRootFolder().getFullPathName();
    EXPECT_TRUE (root.endsWith ("TOVO Audio/settings/Vortelle")) << root;
    // The "?" fallback makes this fail when the variable is unset, where an empty prefix would
    // match any path.
    EXPECT_TRUE (root.startsWith (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", "?"))) << root;
    EXPECT_TRUE (VeskUtils::presetsFolder().getFullPathName().endsWith ("TOVO Audio/presets/Vortelle/packs"));
}
