#include "tests/preset_library/LibraryFixture.h"

#include "guarded_io/GuardedFile.h"

#include <sys/stat.h>

using namespace librarytest;

namespace
{
class GuardedFiles : public LibraryFixture {};
}

TEST_F (GuardedFiles, OnlyRegularFilesUpToTheCapAreReadAndNothingBlocks)
{
    const auto regular = root.getChildFile ("small.tovo");
    ASSERT_TRUE (regular.replaceWithText ("{\"a\": 1}"));
    EXPECT_EQ (GuardedFile::readText (regular, 100).value_or ("missing"), "{\"a\": 1}");
    EXPECT_FALSE (GuardedFile::readText (regular, 7).has_value()) << "one byte over the cap";

    const auto fifo = root.getChildFile ("x.tovo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (GuardedFile::readText (fifo, 100).has_value());

    const auto zero = root.getChildFile ("zero.tovo");
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    EXPECT_FALSE (GuardedFile::readText (zero, size_t { 4 } << 20).has_value());

    const auto linked = root.getChildFile ("linked.tovo");
    ASSERT_TRUE (regular.createSymbolicLink (linked, true));
    EXPECT_TRUE (GuardedFile::readText (linked, 100).has_value()) << "links to regular files are followed";

    EXPECT_FALSE (GuardedFile::readText (root, 100).has_value());
    EXPECT_FALSE (GuardedFile::readText (root.getChildFile ("missing"), 100).has_value());
}

TEST_F (GuardedFiles, AWriteCutShortFailsAndLeavesTheOldFileByteIdentical)
{
    const auto target = root.getChildFile ("Lead.tovo");
    ASSERT_TRUE (target.replaceWithText ("previous content"));
    const auto before = bytesOf (target);
    const juce::String big = juce::String::repeatedString ("0123456789", 1000);

    const auto written = resultUnderFileSizeLimit (100, [&] { return GuardedFile::writeAtomically (target, big.toRawUTF8(), big.getNumBytesAsUTF8()); });
    ASSERT_TRUE (written.has_value());
    EXPECT_FALSE (*written) << "the cut write reported success";
    EXPECT_EQ (bytesOf (target), before);
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file left";

    ASSERT_TRUE (GuardedFile::writeAtomically (target, big.toRawUTF8(), big.getNumBytesAsUTF8()));
    EXPECT_EQ (target.loadFileAsString(), big);
}

TEST_F (GuardedFiles, AWriteThatCannotBeginLeavesTheTargetAlone)
{
    EXPECT_FALSE (GuardedFile::writeAtomically (root.getChildFile ("missing folder/x.tovo"), "x", 1));
    EXPECT_FALSE (GuardedFile::writeAtomically (root, "x", 1));
    EXPECT_FALSE (GuardedFile::writeAtomically (juce::File(), "x", 1));
    EXPECT_FALSE (root.getChildFile ("missing folder").exists());
}
