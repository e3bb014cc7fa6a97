/*
 * Moves four-value macro sets between profiles and checks what each profile gets back when it is
 * entered again. Most tests set the live macros on a processor and call swapProfileMacros with the
 * profile being left and the one being entered; the others drive ModesInit directly. There
 * onModeChange stores the given values under its first mode and returns those of its last. The
 * stored values live in the processor or ModesInit object, so each test builds its own and the
 * order of swaps inside a test matters.
 */
#include <gtest/gtest.h>

#include "core/ModesInit.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProfileMacros.h"

#include <limits>

TEST (ProfileMacroMemory, LeavingAProfileRemembersItsMacrosAndReturningRestoresThem)
{
    GranularEffectAudioProcessor processor;
    profilemacros::set (processor, { 0.1f, 0.2f, 0.3f, 0.4f });

    processor.swapProfileMacros (FLANGE_WARP, CLEAN_WARP);
    // Nothing has been stored for CLEAN_WARP yet, so entering it gives its starting values and not
    // the 0.1 to 0.4 just left behind.
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.0f }));

    profilemacros::set (processor, { 0.9f, 0.8f, 0.7f, 0.6f });
    processor.swapProfileMacros (CLEAN_WARP, FLANGE_WARP);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));

    // CLEAN_WARP was changed to 0.9, 0.8, 0.7, 0.6 before it was left, so a second visit must show
    // those and not its starting values.
    processor.swapProfileMacros (FLANGE_WARP, CLEAN_WARP);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.9f, 0.8f, 0.7f, 0.6f }));
}

TEST (ProfileMacroMemory, ReloadingTheCurrentProfileKeepsTheMacros)
{
    GranularEffectAudioProcessor processor;
    profilemacros::set (processor, { 0.15f, 0.25f, 0.35f, 0.45f });
    // With the same profile on both sides, storing has to come before reading: the other order
    // would bring back old slot values in place of 0.15 to 0.45.
    processor.swapProfileMacros (HARMO_NICER, HARMO_NICER);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.15f, 0.25f, 0.35f, 0.45f }));
}

TEST (ProfileMacroMemory, ProfilesOutsideTheTableShareFlangeWarpsSlot)
{
    GranularEffectAudioProcessor processor;
    profilemacros::set (processor, { 0.1f, 0.2f, 0.3f, 0.4f });
    processor.swapProfileMacros (ModeUtils::findMode ("FLANGE WARP"), ModeUtils::findMode ("HARMO-NICER"));

    // Loading "FilterVerb2" from HARMO-NICER enters the FLANGE WARP slot.
    processor.swapProfileMacros (ModeUtils::findMode ("HARMO-NICER"), ModeUtils::findMode ("FilterVerb2"));
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));
}

TEST (ProfileMacroMemory, ResetGivesEveryModeItsDefaultsAgain)
{
    ModesInit memory;
    // The entered mode is chosen to differ from the one being left, so each slot is overwritten by
    // a real change of profile.
    for (auto mode : ModeUtils::allModes)
        memory.onModeChange (mode, { 0.01f, 0.02f, 0.03f, 0.04f }, mode == FLANGE_WARP ? CLEAN_WARP : FLANGE_WARP);

    memory.resetToDefaults();
    for (auto mode : ModeUtils::allModes)
        EXPECT_EQ (memory.getCurrentModeMacroValues (mode), memory.getDefaultValuesForMode (mode)) << (int) mode;

    // The loop above only compares two getters with each other, so fixed numbers for three modes
    // catch defaults that changed in both.
    EXPECT_EQ (memory.getCurrentModeMacroValues (HARMO_NICER), (std::vector<float> { 0.33f, 0.0f, 0.5f, 0.0f }));
    EXPECT_EQ (memory.getDefaultValuesForMode (TRADITIONAL), (std::vector<float> { 0.5f, 0.0f, 1.0f, 0.5f }));
    EXPECT_EQ (memory.getDefaultValuesForMode (FILTER_SPAM_V2), (std::vector<float> { 0.8f, 0.5f, 0.5f, 0.0f }));
}

TEST (ProfileMacroMemory, UnusableValuesNeverEnterASlot)
{
    ModesInit memory;
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // Too short, not finite, out of range: the slot keeps four values in 0..1.
    memory.onModeChange (DEGRADE_WARP, { nan, 7.0f }, FLANGE_WARP);
    // The NaN gives way to 0.3, 7.0 is clamped to 1.0, and the two values not passed become 0.5
    // and 0.0.
    EXPECT_EQ (memory.getCurrentModeMacroValues (DEGRADE_WARP), (std::vector<float> { 0.3f, 1.0f, 0.5f, 0.0f }));

    // A mode number outside the table uses the FLANGE WARP slot instead of making a new one.
    const auto values = memory.onModeChange ((Mode) 42, { 0.1f, 0.2f, 0.3f, 0.4f }, CLEAN_WARP);
    // The result belongs to CLEAN_WARP, the mode entered; the four values passed in belong to the
    // mode left.
    EXPECT_EQ (values, memory.getDefaultValuesForMode (CLEAN_WARP));
    EXPECT_EQ (memory.getCurrentModeMacroValues (FLANGE_WARP), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));
}
