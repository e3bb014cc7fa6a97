/*
 * Checks the folder that serves as the harness's data home. The first test seeds a target from
 * several sources and shows that a file already there, the user's or an earlier source's, is not
 * replaced. The second builds the object in an inner scope and watches XDG_DATA_HOME point at a
 * temporary folder that disappears with it.
 */
#include <gtest/gtest.h>

#include "tests/ui/harness/HarnessDataFolder.h"

namespace
{
juce::File makeFolder (const juce::String& prefix)
{
    // createTempFile only picks an unused path, so the directory has to be made separately.
    auto folder = juce::File::createTempFile (prefix);
    folder.createDirectory();
    return folder;
}
}

TEST (HarnessDataFolder, SeedingCopiesMissingFilesAndLeavesExistingOnesAlone)
{
    const auto art = makeFolder ("seed-art");
    const auto more = makeFolder ("seed-more");
    const auto target = makeFolder ("seed-target");

    art.getChildFile ("sd images/warp.png").create();
    art.getChildFile ("sd images/warp.png").replaceWithText ("new art");
    art.getChildFile ("knobFrames/pitch/FLANGE WARP/pitch_000.png").create();
    more.getChildFile ("sd images/warp.png").replaceWithText ("second source");
    more.getChildFile ("config").replaceWithText ("from second");
    target.getChildFile ("config").replaceWithText ("user's own");

    // The two copies are warp.png and pitch_000.png from the first source. Both files of the
    // second already exist in the target by then, and the relative and missing paths add nothing.
    const int copied = HarnessDataFolder::seed ({ art.getFullPathName(), "relative/ignored", more.getFullPathName(),
                                                  art.getChildFile ("missing").getFullPathName() },
                                                target);

    EXPECT_EQ (copied, 2);
    EXPECT_EQ (target.getChildFile ("sd images/warp.png").loadFileAsString(), "new art");
    EXPECT_TRUE (target.getChildFile ("knobFrames/pitch/FLANGE WARP/pitch_000.png").existsAsFile());
    EXPECT_EQ (target.getChildFile ("config").loadFileAsString(), "user's own");

    for (auto folder : { art, more, target })
        folder.deleteRecursively();
}

TEST (HarnessDataFolder, ATemporaryFolderBecomesTheDataHomeAndGoesAway)
{
    const auto before = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    juce::File folder;
    {
        HarnessDataFolder data;
        folder = data.getFolder();
        EXPECT_TRUE (folder.isDirectory());
        EXPECT_EQ (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}), folder.getFullPathName());
    }
    EXPECT_FALSE (folder.exists());
    setenv ("XDG_DATA_HOME", before.toRawUTF8(), 1);
}
