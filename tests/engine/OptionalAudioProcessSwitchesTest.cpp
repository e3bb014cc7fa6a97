/*
 * Checks the on/off state of the optional effects, ids 3 to 6: whichever way it is set, by a list
 * of ids or through a single effect's flag, the list read back has the order 6, 3, 4, 5.
 */
#include <gtest/gtest.h>

#include "engine/OptionalAudioProcessSwitches.h"

TEST (OptionalAudioProcessSwitches, ExactlyTheListedEffectsAreOnInEffectOrder)
{
    OptionalAudioProcessSwitches switches;
    EXPECT_EQ (switches.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3, 4, 5 }));

    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases {
        { { 4 }, { 4 } },
        { {}, {} },
        { { 5, 4, 3, 6 }, { 6, 3, 4, 5 } },
        { { 3, 99, 0, 1, 2, -6, 6 }, { 6, 3 } }, // ids of other processes are ignored
        { { 3, 3 }, { 3 } },
    };

    // One object serves all the cases, so each call must replace the previous set: { 4 } followed
    // by {} has to leave nothing on.
    for (const auto& [ids, on] : cases)
    {
        switches.setOnOptionalAudioProcesses (ids);
        EXPECT_EQ (switches.getOnOptionalAudioProcesses(), on);
        for (int id : { 3, 4, 5, 6 })
            EXPECT_EQ (switches.isOn (id), std::find (on.begin(), on.end(), id) != on.end()) << id;
    }
}

TEST (OptionalAudioProcessSwitches, PanelFlagsAreTheSwitchesThemselves)
{
    OptionalAudioProcessSwitches switches;
    switches.setOnOptionalAudioProcesses ({});

    auto* flag = switches.getFlag (OptionalAudioProcessSwitches::movingBandPass);
    // An assertion rather than an expectation, since the store below dereferences the pointer.
    ASSERT_NE (flag, nullptr);
    flag->store (true);
    EXPECT_EQ (switches.getOnOptionalAudioProcesses(), std::vector<int> { 5 });

    EXPECT_EQ (switches.getFlag (0), nullptr);
    EXPECT_EQ (switches.getFlag (7), nullptr);
    // An id without a flag is ignored by the setter and reads as off.
    switches.setOn (7, true);
    EXPECT_FALSE (switches.isOn (7));
}
