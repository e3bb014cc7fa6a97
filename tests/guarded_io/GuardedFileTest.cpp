/*
 * Tests the guarded file calls on real files, links, pipes and folders below the fixture's root.
 * Reads must give bytes only for regular files within a size cap, and a listing must report the
 * same stamps as a direct query of each file. Listings may reuse what was seen before, so one test
 * changes files and the folder in a fixed order with a wait in between. Writes must either replace
 * the whole target or leave it as it was.
 */
#include "tests/preset_library/LibraryFixture.h"

#include "guarded_io/GuardedFile.h"

#include <optional>
#include <string>

#include <chrono>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace librarytest;

namespace
{
class GuardedFiles : public LibraryFixture {};
}

TEST_F (GuardedFiles, OnlyRegularFilesUpToTheCapAreReadAndNothingBlocks)
{
    const auto regular = root.getChildFile ("small.tovo");
    // The text is 8 bytes long, so a cap of 7 is the closest one that must refuse it.
    ASSERT_TRUE (regular.replaceWithText ("{\"a\": 1}"));
    EXPECT_EQ (GuardedFile::readText (regular, 100).value_or ("missing"), "{\"a\": 1}");
    EXPECT_FALSE (GuardedFile::readText (regular, 7).has_value()) << "one byte over the cap";

    const auto fifo = root.getChildFile ("x.tovo");
    // Opening a pipe for reading normally waits until a writer comes. None ever does here, so a
    // reader that opens it the plain way would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (GuardedFile::readText (fifo, 100).has_value());

    const auto zero = root.getChildFile ("zero.tovo");
    // The device delivers bytes without end, so a size asked for beforehand says nothing about it.
    // The link also shows that the kind of the target counts, not that of the link.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (zero, true));
    EXPECT_FALSE (GuardedFile::readText (zero, size_t { 4 } << 20).has_value());

    const auto linked = root.getChildFile ("linked.tovo");
    ASSERT_TRUE (regular.createSymbolicLink (linked, true));
    EXPECT_TRUE (GuardedFile::readText (linked, 100).has_value()) << "links to regular files are followed";

    EXPECT_FALSE (GuardedFile::readText (root, 100).has_value());
    EXPECT_FALSE (GuardedFile::readText (root.getChildFile ("missing"), 100).has_value());
}

TEST_F (GuardedFiles, ALeadingReadTakesTheStartOfALargeFileAndAllOfASmallOne)
{
    const auto file = root.getChildFile ("file.tovo");
    ASSERT_TRUE (file.replaceWithText ("0123456789"));

    struct Case { size_t maxBytes, leading; std::optional<std::string> expected; bool whole; };
    // The file has 10 bytes. Asking for 4 gives a part, asking for 10 or 50 gives the whole. In
    // the last row the cap of 9 is below the file size, so even 4 bytes are refused.
    const Case cases[] = {
        { 100, 4, "0123", false },
        { 100, 10, "0123456789", true },
        { 100, 50, "0123456789", true },
        { 9, 4, std::nullopt, true }, // beyond the cap, however little is wanted
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so the check below passes only if the call
        // has really set it.
        bool whole = ! c.whole;
        GuardedFile::Stamp stamp;
        const auto bytes = GuardedFile::readLeadingBytes (file, c.maxBytes, c.leading, whole, &stamp);
        ASSERT_EQ (bytes.has_value(), c.expected.has_value()) << c.leading;
        if (! bytes.has_value())
            continue;
        EXPECT_EQ (bytes->toString().toStdString(), *c.expected);
        EXPECT_EQ (whole, c.whole);
        EXPECT_EQ (stamp, GuardedFile::stampOf (file).value_or (GuardedFile::Stamp {}));
    }

    const auto fifo = root.getChildFile ("x.tovo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    bool whole = false;
    EXPECT_FALSE (GuardedFile::readLeadingBytes (fifo, 100, 4, whole).has_value());
}

TEST_F (GuardedFiles, AListingGivesTheMatchingRegularFilesWithTheirStampsAndNamesThatJuceReadsOddlyAsTheyAre)
{
    const auto folder = root.getChildFile ("listed");
    ASSERT_TRUE (folder.createDirectory());
    for (const auto* name : { "a.tovo", "B.TOVO", ".hidden.tovo", "notes.txt" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText (name));
    // A folder and a pipe whose names match the pattern: the name alone must not get them listed.
    ASSERT_TRUE (folder.getChildFile ("sub.tovo").createDirectory());
    ASSERT_EQ (::mkfifo (folder.getChildFile ("fifo.tovo").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("a.tovo").createSymbolicLink (folder.getChildFile ("link.tovo"), true));

    // Collects into a set because a folder gives its entries in no fixed order. Each call also
    // compares every listed stamp with one taken directly from the file.
    const auto names = [&folder]
    {
        std::set<juce::String> found;
        for (const auto& listed : GuardedFile::listRegularFiles (folder, "*.tovo"))
        {
            EXPECT_EQ (listed.file.getParentDirectory(), folder);
            EXPECT_EQ (GuardedFile::stampOf (listed.file).value_or (GuardedFile::Stamp {}), listed.stamp) << listed.file.getFileName();
            found.insert (listed.file.getFileName());
        }
        return found;
    };
    EXPECT_EQ (names(), (std::set<juce::String> { "a.tovo", "B.TOVO", ".hidden.tovo", "link.tovo" }));

    // Written with the system's own calls: JUCE would make these names into other paths.
    for (const auto* odd : { "back\\slash.tovo", "~tilde.tovo" })
    {
        const auto path = folder.getFullPathName().toStdString() + "/" + odd;
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }
    // The two new files were added right after the first listing, so this also fails if that
    // listing is simply given again.
    EXPECT_EQ (names(), (std::set<juce::String> { "a.tovo", "B.TOVO", ".hidden.tovo", "link.tovo", "back\\slash.tovo", "~tilde.tovo" }));

    EXPECT_TRUE (GuardedFile::listRegularFiles (root.getChildFile ("missing"), "*").empty());
    EXPECT_TRUE (GuardedFile::listRegularFiles (folder.getChildFile ("a.tovo"), "*").empty());
}

TEST_F (GuardedFiles, AListingOfAFolderThatDidNotChangeStillSeesEachFileAsItIsNow)
{
    const auto folder = root.getChildFile ("kept");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("a.tovo");
    ASSERT_TRUE (file.replaceWithText ("one"));
    // A link to a file not there yet: no regular file, until its target comes.
    const auto linkTarget = root.getChildFile ("elsewhere.tovo");
    // The link is made inside the folder and points out of it, so creating or deleting the target
    // later changes nothing in the folder itself.
    ASSERT_TRUE (linkTarget.createSymbolicLink (folder.getChildFile ("link.tovo"), true));
    ASSERT_FALSE (linkTarget.exists());

    // Gives the stamp only if exactly one file is listed, otherwise an empty one. A dangling link
    // that got listed would thus fail the comparisons below.
    const auto only = [&folder] (bool fresh)
    {
        const auto listed = GuardedFile::listRegularFiles (folder, "*.tovo", fresh);
        return listed.size() == 1 ? listed.front().stamp : GuardedFile::Stamp {};
    };
    const auto first = only (true);
    ASSERT_EQ (first, GuardedFile::stampOf (file).value_or (GuardedFile::Stamp {}));

    // Old enough for the folder's stamp to be trusted: what it held is not read again.
    std::this_thread::sleep_for (std::chrono::milliseconds (3100));
    EXPECT_EQ (only (true), first);
    {
        // Written through a stream from position 0 because replaceWithText would swap in a
        // temporary file, which changes the folder. The block closes the stream, so the bytes are
        // on disk before the next listing.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (out.setPosition (0));
        out.writeText ("a longer one", false, false, nullptr);
    }
    EXPECT_EQ (only (true), GuardedFile::stampOf (file).value_or (GuardedFile::Stamp {})) << "rewritten in place";
    // The file now holds 12 bytes, yet without fresh the size is still the 3 bytes of the first
    // listing. Callers that need the present size must ask for a fresh listing.
    EXPECT_EQ (only (false).size, first.size) << "the size last seen";

    // Its target coming leaves the folder as it was.
    ASSERT_TRUE (linkTarget.replaceWithText ("linked"));
    // Both kinds of listing must look at the link again, though the folder's own stamp has not
    // moved.
    for (const bool fresh : { true, false })
        EXPECT_EQ (GuardedFile::listRegularFiles (folder, "*.tovo", fresh).size(), 2u) << "a link whose target has come, fresh " << fresh;
    // Leaves the link dangling again, so the counts below are of a.tovo and b.tovo only.
    ASSERT_TRUE (linkTarget.deleteFile());

    ASSERT_TRUE (folder.getChildFile ("b.tovo").replaceWithText ("two"));
    EXPECT_EQ (GuardedFile::listRegularFiles (folder, "*.tovo", false).size(), 2u) << "a file added changes the folder";
    ASSERT_TRUE (file.deleteFile());
    EXPECT_EQ (GuardedFile::listRegularFiles (folder, "*.tovo", false).size(), 1u);
}

TEST_F (GuardedFiles, AWriteCutShortFailsAndLeavesTheOldFileByteIdentical)
{
    const auto target = root.getChildFile ("Lead.tovo");
    ASSERT_TRUE (target.replaceWithText ("previous content"));
    const auto before = bytesOf (target);
    const juce::String big = juce::String::repeatedString ("0123456789", 1000);

    // The text is 10,000 bytes and the limit 100, so the write fails after it has begun. That a
    // result came back at all is checked before the result itself.
    const auto written = resultUnderFileSizeLimit (100, [&] { return GuardedFile::writeAtomically (target, big.toRawUTF8(), big.getNumBytesAsUTF8()); });
    ASSERT_TRUE (written.has_value());
    EXPECT_FALSE (*written) << "the cut write reported success";
    EXPECT_EQ (bytesOf (target), before);
    EXPECT_EQ (root.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "no temporary file left";

    // The same write without the limit succeeds, so it was the limit that made the first one fail.
    ASSERT_TRUE (GuardedFile::writeAtomically (target, big.toRawUTF8(), big.getNumBytesAsUTF8()));
    EXPECT_EQ (target.loadFileAsString(), big);
}

TEST_F (GuardedFiles, AWriteThatCannotBeginLeavesTheTargetAlone)
{
    // Three targets that cannot be written: one in a folder that does not exist, one that is a
    // folder itself, and an empty path. The last check makes sure that the failed write did not
    // create the missing folder.
    EXPECT_FALSE (GuardedFile::writeAtomically (root.getChildFile ("missing folder/x.tovo"), "x", 1));
    EXPECT_FALSE (GuardedFile::writeAtomically (root, "x", 1));
    EXPECT_FALSE (GuardedFile::writeAtomically (juce::File(), "x", 1));
    EXPECT_FALSE (root.getChildFile ("missing folder").exists());
}
