/*
 * Exports packs to archives and imports them again, through the manager and in places through
 * PackArchiveReader directly, and checks both the reports and the files on disk. Ordinary archives
 * come from JUCE's zip builder; archives with odd names, file types, sizes or checksums are put
 * together byte by byte by the helpers at the top. The PackArchives fixture sets up one writable
 * pack and several read-only ones, and Reports collects the callbacks of an import and can hold
 * its questions open. Many tests take a snapshot of a folder, act, and compare it with a second
 * snapshot, so a stray file fails them as well.
 */
#include "tests/preset_library/PackFixture.h"

#include "preset_library/PackArchiveReader.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <thread>

using namespace librarytest;

namespace
{
using Names = std::vector<std::string>;

// The checksum that zip files use, worked out bit by bit without a table. Each byte is mixed into
// the low end and then shifted out in eight steps. Empty data gives 0, as the start value is
// inverted again at the end.
juce::uint32 crc32Of (const std::string& data)
{
    juce::uint32 crc = 0xffffffffu;
    for (const auto c : data)
    {
        crc ^= (juce::uint8) c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) != 0 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// One stored entry of a zip written byte by byte, for what JUCE's builder cannot make: any
// name bytes, Unix file types, wrong sizes.
struct RawEntry
{
    std::string name;
    std::string data;
    // The upper 16 bits hold the Unix mode, hence the shift: a regular file with permissions 644
    // unless a test sets another type.
    juce::uint32 attributes = 0100644u << 16;
};

// The parts of a zip file, for entries written byte by byte.
struct ZipRecord
{
    // 0 means stored and 8 means deflated, the two methods written here.
    short method;
    juce::uint32 crc;
    // compressedSize has to match the bytes that follow the header, while declaredSize is what the
    // archive claims for the unpacked entry and may be false.
    int compressedSize, declaredSize;
    // Just a reference, so the name must live as long as the record. The callers pass names out of
    // their entry lists, which do.
    const std::string& name;
};

// Writes the 30 fixed bytes that stand before an entry's data, then the name. The stream writes
// numbers in little-endian order, as the zip format wants them.
void writeLocalHeader (juce::MemoryOutputStream& out, const ZipRecord& r)
{
    out.writeInt (0x04034b50);
    // The version needed to unpack is 1.0 for stored and 2.0 for deflated data. The zeros are the
    // flags, time and date.
    out.writeShort (r.method == 0 ? 10 : 20); out.writeShort (0); out.writeShort (r.method); out.writeShort (0); out.writeShort (0);
    out.writeInt ((int) r.crc); out.writeInt (r.compressedSize); out.writeInt (r.declaredSize);
    out.writeShort ((short) r.name.size()); out.writeShort (0);
    out.write (r.name.data(), r.name.size());
}

// Writes the entry's record for the directory at the end of the zip, 46 fixed bytes and the name.
// It repeats the sizes and checksum of the local header and adds the attributes and the place of
// that header.
void writeDirectoryRecord (juce::MemoryOutputStream& directory, const ZipRecord& r, juce::uint32 attributes, int offset)
{
    directory.writeInt (0x02014b50);
    // The upper byte 3 says the entry was made on Unix, which is what gives the mode in the
    // attributes its meaning.
    directory.writeShort (0x031e); directory.writeShort (r.method == 0 ? 10 : 20); directory.writeShort (0); directory.writeShort (r.method);
    directory.writeShort (0); directory.writeShort (0);
    directory.writeInt ((int) r.crc); directory.writeInt (r.compressedSize); directory.writeInt (r.declaredSize);
    directory.writeShort ((short) r.name.size()); directory.writeShort (0); directory.writeShort (0);
    directory.writeShort (0); directory.writeShort (0);
    directory.writeInt ((int) attributes); directory.writeInt (offset);
    directory.write (r.name.data(), r.name.size());
}

juce::MemoryBlock finishZip (juce::MemoryOutputStream& out, const juce::MemoryOutputStream& directory, size_t count)
{
    // Taken before the directory is appended, as the closing record has to say where the directory
    // starts.
    const auto directoryOffset = (int) out.getPosition();
    out << directory.getMemoryBlock();
    out.writeInt (0x06054b50);
    out.writeShort (0); out.writeShort (0);
    // The count is written twice, for this disk and for the whole archive. It is a 16-bit field;
    // the 5001 entries of the largest archive here fit.
    out.writeShort ((short) count); out.writeShort ((short) count);
    out.writeInt ((int) directory.getDataSize()); out.writeInt (directoryOffset);
    out.writeShort (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock rawZip (const std::vector<RawEntry>& entries)
{
    juce::MemoryOutputStream out, directory;
    for (const auto& e : entries)
    {
        // The position before the header is written is the offset that the directory record needs.
        const auto offset = (int) out.getPosition();
        // Method 0 stores the data as it is, so both sizes are the length of the data.
        const ZipRecord record { 0, crc32Of (e.data), (int) e.data.size(), (int) e.data.size(), e.name };
        writeLocalHeader (out, record);
        out.write (e.data.data(), e.data.size());
        writeDirectoryRecord (directory, record, e.attributes, offset);
    }
    return finishZip (out, directory, entries.size());
}

// Deflated entries written byte by byte: each may declare any size and a wrong checksum, and
// several directory records may point at one entry's bytes.
struct DeflatedEntry
{
    std::string name;
    int zeros = 0;            // what the stream inflates to
    juce::uint32 declared = 0;
    bool rightChecksum = true;
    int sharesWith = -1;      // index of an earlier entry whose bytes this record points at
};

juce::MemoryBlock deflatedZip (const std::vector<DeflatedEntry>& entries)
{
    struct Written { int offset; juce::uint32 crc; int compressedSize; };
    std::vector<Written> written;
    juce::MemoryOutputStream out, directory;
    for (const auto& e : entries)
    {
        Written w {};
        if (e.sharesWith >= 0)
        {
            // Nothing is written to the archive for a shared entry: its directory record takes
            // over offset, checksum and compressed size of the earlier one. The index must
            // therefore point backwards, to an element already in the list.
            w = written[(size_t) e.sharesWith];
        }
        else
        {
            // The inner block ends the compressor before the size is read. Its destructor flushes
            // the last compressed bytes; without that the stream would be cut short.
            juce::MemoryOutputStream compressed;
            {
                juce::GZIPCompressorOutputStream deflate (compressed, 9, juce::GZIPCompressorOutputStream::windowBitsRaw);
                deflate.writeRepeatedByte (0, (size_t) e.zeros);
            }
            // The checksum covers the inflated zeros, not the compressed bytes. Flipping its
            // lowest bit is enough to make it wrong.
            w = { (int) out.getPosition(), crc32Of (std::string ((size_t) e.zeros, '\0')) ^ (e.rightChecksum ? 0u : 1u),
                  (int) compressed.getDataSize() };
            writeLocalHeader (out, { 8, w.crc, w.compressedSize, (int) e.declared, e.name });
            out << compressed.getMemoryBlock();
        }
        // Shared entries are added too, so positions in this list stay equal to positions in the
        // given one.
        written.push_back (w);
        writeDirectoryRecord (directory, { 8, w.crc, w.compressedSize, (int) e.declared, e.name }, 0100644u << 16, w.offset);
    }
    return finishZip (out, directory, entries.size());
}

// One stream of `zeros` bytes declared as 1 byte, and `records` - 1 more directory records
// pointing at it.
juce::MemoryBlock recordsSharingOneStream (int records, int zeros)
{
    // With 64 records of 4 MiB, one stream that compresses to very little stands for 256 MiB of
    // unpacked data. The other records carry index 0, the entry that holds the bytes.
    std::vector<DeflatedEntry> entries { { "Safe/shared0.bin", zeros, 1 } };
    for (int i = 1; i < records; ++i)
        entries.push_back ({ "Safe/shared" + std::to_string (i) + ".bin", zeros, 1, true, 0 });
    return deflatedZip (entries);
}

// Endless zeros, up to a length, without holding them.
class Zeros : public juce::InputStream
{
public:
    explicit Zeros (juce::int64 n) : length (n) {}
    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    int read (void* buffer, int size) override
    {
        // Limited to what is left: with a length of 10 and 8 bytes already read, a request for 8
        // gives 2, and the next one gives 0.
        const auto n = (int) juce::jmin<juce::int64> (size, length - position);
        std::memset (buffer, 0, (size_t) n);
        position += n;
        return n;
    }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 p) override { position = p; return true; }

private:
    juce::int64 length, position = 0;
};

std::string presetJson (const juce::String& name, const juce::String& plugin = "TestPlug")
{
    // The texts are inserted without escaping, so a name with a quote or a backslash would break
    // the JSON.
    return juce::String (R"({"name":")" + name + R"(","plugin":")" + plugin + R"(","state":{"gain":0.5}})").toStdString();
}

// A zip of 200 MB of zeros in one entry, declaring its real size or a small lying one.
juce::MemoryBlock zerosArchive (bool honest)
{
    juce::ZipFile::Builder builder;
    const auto preset = presetJson ("A");
    builder.addEntry (new juce::MemoryInputStream (preset.data(), preset.size(), true), 6, "Safe/a.tovo", juce::Time());
    // The builder takes ownership of the streams it is given. Zeros makes its bytes on demand, so
    // 200 MB need not be held in memory.
    builder.addEntry (new Zeros (200'000'000), 6, "Safe/zeros.bin", juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    auto block = out.getMemoryBlock();
    if (! honest)
    {
        auto* bytes = static_cast<juce::uint8*> (block.getData());
        for (size_t i = 0; i + 4 <= block.getSize(); ++i)
        {
            // Looks for the two kinds of header and patches the unpacked size, which stands at
            // byte 22 in a local header and at byte 24 in a directory record. Comparing the old
            // value first leaves the small preset entry as it was.
            const auto signature = juce::ByteOrder::littleEndianInt (bytes + i);
            const auto sizeField = signature == 0x04034b50 ? 22 : signature == 0x02014b50 ? 24 : -1;
            // The four bytes are 1000 in little-endian order: 0xe8 + 3 * 256 = 232 + 768. The
            // compressed data stays untouched and still inflates to 200 MB.
            if (sizeField > 0 && juce::ByteOrder::littleEndianInt (bytes + i + (size_t) sizeField) == 200'000'000u)
                std::memcpy (bytes + i + (size_t) sizeField, "\xe8\x03\0\0", 4);
        }
    }
    return block;
}

struct Reports
{
    std::vector<std::string> rejected, skipped, asked;
    // The answers a test has not given yet, in the order of the questions. Holding one keeps the
    // import waiting, and destroying it counts as no answer.
    std::vector<std::function<void (bool)>> answers;
    bool keepQuestions = false;

    // Without an answer and without keepQuestions, askOverwrite stays unset, which is the case of
    // a caller that cannot ask. The callbacks point back at this object, so it has to outlive the
    // import.
    PresetManager::ImportCallbacks callbacks (std::optional<bool> answerAtOnce)
    {
        PresetManager::ImportCallbacks c;
        c.onPackRejected = [this] (const juce::String& name) { rejected.push_back (name.toStdString()); };
        c.onPackSkipped = [this] (const juce::String& name, const juce::String& why) { skipped.push_back ((name + ": " + why).toStdString()); };
        if (answerAtOnce.has_value() || keepQuestions)
            c.askOverwrite = [this, answerAtOnce] (const juce::String& name, std::function<void (bool)> answer)
            {
                asked.push_back (name.toStdString());
                // Checked first, since answerAtOnce may be empty when questions are kept.
                // keepQuestions has to be set before callbacks is called, or there would be no
                // question function at all.
                if (keepQuestions)
                    answers.push_back (std::move (answer));
                else
                    answer (*answerAtOnce);
            };
        return c;
    }
};

class PackArchives : public LibraryFixture
{
protected:
    // Files and metadata are written before the manager is made, so the first load finds them.
    // Mine is the pack that can be exported and replaced; Factory is read-only through the
    // metadata, Locked through the options, and INIT comes from the settings folder.
    void SetUp() override
    {
        writeInitPreset();
        writePreset ("Mine", "Lead.tovo", "Lead");
        writePreset ("Mine", "Deep/Er/Bass.tovo", "Bass");
        // A hidden folder with a file that is no preset, so the round trip shows that an archive
        // carries more than the presets in the list.
        writePresetFile (presetsFolder.getChildFile ("Mine/.hidden/notes.txt"), "notes");
        writePreset ("Factory", "Keys.tovo", "Keys");
        writePreset ("Locked", "Bell.tovo", "Bell");
        writeMetadata (R"({"packs": {"Factory/": {"isUserPack": false}}})");
        auto o = options();
        o.protectedPackNames = { "Locked" };
        makeManager (o);
        archives = root.getChildFile ("archives");
        archives.createDirectory();
    }

    void TearDown() override
    {
        // Gives pending messages a chance to run before the work folders are counted, as an import
        // may clean up after its last callback.
        pump();
        // Every operation removes its own work folder.
        EXPECT_EQ (operations().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0);
    }

    juce::File operations() const { return settingsFolder.getChildFile ("tmp_op"); }
    juce::File thumbnails() const { return settingsFolder.getChildFile ("thumbnails"); }

    // Runs the message loop for 30 ms, so that calls posted to the message thread are delivered
    // while the test itself occupies that thread.
    static void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }

    juce::File writeArchive (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = archives.getChildFile (name);
        // A name may contain folders, as in "one/same.ztovo", which lets two archives share a file
        // name.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    // An archive of the given entries ("<path>" -> content) made by JUCE's builder.
    juce::File buildArchive (const juce::String& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [path, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 9, path, juce::Time());
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        return writeArchive (name, out.getMemoryBlock());
    }

    bool import (const std::vector<juce::File>& files, PresetManager::ImportCallbacks callbacks)
    {
        juce::Array<juce::File> list;
        for (const auto& f : files)
            list.add (f);
        const bool result = manager->importPackArchives (list, std::move (callbacks));
        // The result is taken before the message loop runs, so it says what the call itself
        // returned. An import that waits for an answer has already returned true by then.
        pump();
        return result;
    }

    juce::File archives;
};
}

TEST_F (PackArchives, ARoundTripRestoresTheTreeByteForByteAndThePicture)
{
    writePicture (thumbnails().getChildFile ("Mine.png"), 12, 12);
    const auto picture = bytesOf (thumbnails().getChildFile ("Mine.png"));
    // Recorded before the export, as the pack is deleted further down and there would be nothing
    // left to compare with.
    const auto original = filesBelow (presetsFolder.getChildFile ("Mine"));

    ASSERT_TRUE (manager->exportPackToArchive (*pack ("Mine"), archives.getChildFile ("x.zip")));
    const auto archive = archives.getChildFile ("x.ztovo");
    EXPECT_TRUE (archive.existsAsFile());
    EXPECT_FALSE (archives.getChildFile ("x.zip").exists());

    // With pack and picture gone, whatever is there after the import must have come out of the
    // archive.
    ASSERT_TRUE (manager->deletePack (*pack ("Mine")));
    ASSERT_FALSE (thumbnails().getChildFile ("Mine.png").exists());

    Reports reports;
    ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
    EXPECT_EQ (reports.skipped, Names {});

    auto expected = original;
    // The picture travels inside the archive, so the restored pack has one file more than the
    // original, and the thumbnail is restored from it.
    expected["Mine.png"] = picture;
    EXPECT_EQ (filesBelow (presetsFolder.getChildFile ("Mine")), expected);
    EXPECT_EQ (bytesOf (thumbnails().getChildFile ("Mine.png")), picture);
    ASSERT_NE (pack ("Mine"), nullptr);
    // The nested Bass comes back as a file but is not in the pack's own list of presets.
    EXPECT_EQ (presetNames (*pack ("Mine")), Names { "Lead" });
}

TEST_F (PackArchives, TheTargetAlwaysEndsInTheArchiveExtension)
{
    // The last extension alone is replaced, so "d.tar.gz" keeps its ".tar". An extension that
    // differs just in case is accepted and left as written.
    const std::vector<std::pair<const char*, const char*>> cases {
        { "a.zip", "a.ztovo" }, { "b", "b.ztovo" }, { "c.ZTOVO", "c.ZTOVO" }, { "d.tar.gz", "d.tar.ztovo" },
    };
    for (const auto& [given, written] : cases)
    {
        ASSERT_TRUE (manager->exportPackToArchive (*pack ("Mine"), archives.getChildFile (given))) << given;
        EXPECT_TRUE (archives.getChildFile (written).existsAsFile()) << given;
    }
    EXPECT_EQ (archives.findChildFiles (juce::File::findFiles, false, "*").size(), (int) cases.size()) << "nothing but the archives";
}

TEST_F (PackArchives, AnArchiveNameStartingWithATildeIsRefusedNotWrittenElsewhere)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // The working folder is moved to an empty folder, so that a path wrongly taken as relative
    // would leave a file where the snapshot below finds it.
    const auto scratch = root.getChildFile ("cwd");
    ASSERT_TRUE (scratch.createDirectory().wasOk() && scratch.setAsCurrentWorkingDirectory());

    for (const auto* name : { "~x", "~x.zip" })
    {
        // Built from the whole path as text, because getChildFile treats a name with a leading
        // tilde as an absolute path and would not give a file in this folder.
        const juce::File chosen (archives.getFullPathName() + "/" + name);
        EXPECT_EQ (PresetManager::archiveFileFor (chosen), juce::File()) << name;
        juce::String why;
        EXPECT_FALSE (manager->exportPackToArchive (*pack ("Mine"), chosen, &why)) << name;
        EXPECT_FALSE (why.isEmpty());
    }
    // Restored before the checks, so later tests do not run inside a folder that is deleted with
    // the fixture.
    cwd.setAsCurrentWorkingDirectory();
    EXPECT_EQ (snapshotOf (scratch), TreeSnapshot {});
    EXPECT_EQ (snapshotOf (archives), TreeSnapshot {});
}

TEST_F (PackArchives, ReadOnlyPacksAreNotExportedAndNothingIsTouched)
{
    const auto before = snapshotOf (root);
    // One pack for each way of being read-only: by metadata, by the protected names in the
    // options, and the INIT pack.
    for (const auto* name : { "Factory", "Locked", "INIT" })
    {
        ASSERT_NE (pack (name), nullptr) << name;
        EXPECT_FALSE (manager->exportPackToArchive (*pack (name), archives.getChildFile ("out.ztovo"))) << name;
    }
    EXPECT_EQ (snapshotOf (root), before);
}

TEST_F (PackArchives, AnExportCutShortLeavesTheExistingTargetAsItWas)
{
    // 65536 random bytes hardly compress, so the archive is sure to pass the limit of 4096 bytes.
    // A text of the same length might shrink below it and the export would succeed. The fixed seed
    // gives the same bytes on each run.
    juce::MemoryBlock noise (1 << 16);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    presetsFolder.getChildFile ("Mine/big.bin").replaceWithData (noise.getData(), noise.getSize());
    const auto target = archives.getChildFile ("out.ztovo");
    target.replaceWithText ("the archive from last week");
    const auto before = snapshotOf (archives);

    // The export runs in the child, but the folder is shared, so the parent can check afterwards
    // that the old target is intact and no partial file is beside it.
    const auto result = resultUnderFileSizeLimit (4096, [&] { return manager->exportPackToArchive (*pack ("Mine"), target); });
    ASSERT_TRUE (result.has_value());
    EXPECT_FALSE (*result);
    EXPECT_EQ (snapshotOf (archives), before);
}

namespace
{
struct ExportRefusalCase
{
    const char* label;
    // Puts the one thing into the pack that stops the export; the second folder lies outside the
    // pack and is there for links to point at.
    std::function<void (const juce::File& pack, const juce::File& outside)> make;
    const char* named; // what the message names
};

juce::String nestedFolders (int count)
{
    juce::StringArray names;
    // Counts from 1, so a count of 3 gives "f1/f2/f3".
    for (int i = 1; i <= count; ++i)
        names.add ("f" + juce::String (i));
    return names.joinIntoString ("/");
}
}

// An archive holds every file of the pack or is not written: an import would miss whatever
// the export left out.
TEST_F (PackArchives, ExportRefusesAPackItCannotCarryWholeAndSaysWhat)
{
    const auto outside = root.getChildFile ("outside");
    writePresetFile (outside.getChildFile ("private.txt"), "private");

    // Fifteen folders are one too many; fourteen are shown to work at the end of the test. Links
    // are refused whether they lead to a folder or a file, and the FIFO must be recognised without
    // being opened, which would block.
    const ExportRefusalCase cases[] {
        { "a file deeper than an import takes", [] (const juce::File& mine, const juce::File&)
          { mine.getChildFile (nestedFolders (15) + "/deep.txt").create(); }, "f1/f2/f3" },
        { "a link to a folder", [] (const juce::File& mine, const juce::File& out)
          { out.createSymbolicLink (mine.getChildFile ("toOutside"), false); }, "toOutside" },
        { "a link to a file", [] (const juce::File& mine, const juce::File& out)
          { out.getChildFile ("private.txt").createSymbolicLink (mine.getChildFile ("Deep/file-link.txt"), false); }, "Deep/file-link.txt" },
        { "a FIFO", [] (const juce::File& mine, const juce::File&)
          { ::mkfifo (mine.getChildFile ("fifo").getFullPathName().toRawUTF8(), 0600); }, "fifo" },
    };

    const auto mine = presetsFolder.getChildFile ("Mine");
    const auto target = archives.getChildFile ("out.ztovo");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto before = snapshotOf (mine);
        c.make (mine, outside);
        // Makes sure the case really changed the pack. If a link or FIFO could not be created, the
        // refusal below would prove nothing.
        ASSERT_NE (snapshotOf (mine), before);

        juce::String why;
        EXPECT_FALSE (manager->exportPackToArchive (*pack ("Mine"), target, &why));
        EXPECT_TRUE (why.contains (c.named)) << why;
        EXPECT_FALSE (target.exists());

        // Removes the top-level entries that were not there before. The false keeps the deletion
        // from following a link, so the outside folder survives for the next case.
        for (const auto& entry : juce::RangedDirectoryIterator (mine, false, "*", juce::File::findFilesAndDirectories))
            if (! before.count (entry.getFile().getRelativePathFrom (presetsFolder.getChildFile ("Mine")).toStdString()))
                entry.getFile().deleteRecursively (false);
        // The loop above sees the top level only, and Deep was there before, so the link inside it
        // is removed by name. In the other cases there is no such file and nothing happens.
        mine.getChildFile ("Deep/file-link.txt").deleteFile();
        ASSERT_EQ (snapshotOf (mine), before);
    }

    // The deepest file an import takes goes, and comes back.
    const auto deepest = nestedFolders (14) + "/deepest.txt";
    // With the pack folder and the file itself, fourteen folders make a path of 16 parts, one
    // fewer than the refused case.
    writePresetFile (mine.getChildFile (deepest), "deep");
    ASSERT_TRUE (manager->exportPackToArchive (*pack ("Mine"), target));
    const auto unpacked = root.getChildFile ("unpacked");
    ASSERT_TRUE (unpacked.createDirectory().wasOk());
    // A variable and not a constant, because unpack takes what it inflates off the budget it is
    // given.
    auto budget = PackArchiveReader::maxTotalBytes;
    const auto outcome = PackArchiveReader::unpack (target, unpacked, budget);
    EXPECT_EQ (outcome.refusal, juce::String());
    EXPECT_EQ (outcome.skipped, juce::StringArray());
    // Paths in the archive start with the name of the pack, so the files land in a folder called
    // Mine.
    EXPECT_EQ (bytesOf (unpacked.getChildFile ("Mine/" + deepest)).toString(), "deep");
}

TEST_F (PackArchives, APackOfAnotherPlugInIsReportedOnceAndTheOthersStillImport)
{
    // Bad holds one fitting preset and two of another plug-in: the pack is refused whole and named
    // once, not once per file. Empty has no preset and therefore gives no pack, and it is not
    // counted as rejected.
    const auto archive = buildArchive ("mixed.ztovo", {
        { "Good/a.tovo", presetJson ("A") },
        { "Bad/b.tovo", presetJson ("B") },
        { "Bad/c.tovo", presetJson ("C", "OtherPlug") },
        { "Bad/d.tovo", presetJson ("D", "OtherPlug") },
        { "Empty/readme.txt", "no presets here" },
    });

    Reports reports;
    EXPECT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
    EXPECT_EQ (reports.rejected, Names { "Bad" });
    ASSERT_NE (pack ("Good"), nullptr);
    EXPECT_EQ (pack ("Bad"), nullptr);
    EXPECT_EQ (pack ("Empty"), nullptr);

    // Everything refused: nothing copied, still reported.
    Reports only;
    // The result tells whether something was taken over, so with the single pack refused it is
    // false.
    EXPECT_FALSE (import ({ buildArchive ("bad.ztovo", { { "Bad/c.tovo", presetJson ("C", "OtherPlug") } }) }, only.callbacks (std::nullopt)));
    EXPECT_EQ (only.rejected, Names { "Bad" });
}

TEST_F (PackArchives, ExistingPacksAreAskedAboutOneAtATime)
{
    writePreset ("First", "old.tovo", "Old1");
    writePreset ("Second", "old.tovo", "Old2");
    manager->reloadDatabase();
    // Both packs exist already, so both need an answer before they are replaced.
    const auto archive = buildArchive ("two.ztovo", { { "First/new.tovo", presetJson ("New1") }, { "Second/new.tovo", presetJson ("New2") } });

    Reports reports;
    reports.keepQuestions = true;
    ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
    // The second question waits for the first answer, so just one name is here so far.
    ASSERT_EQ (reports.asked, Names { "First" });

    // A no keeps the pack and moves on to the next one; it does not end the import.
    reports.answers[0] (false);
    ASSERT_EQ (reports.asked, (Names { "First", "Second" }));
    reports.answers[0] (true); // only the first call of an answer counts
    EXPECT_EQ (reports.asked.size(), 2u);
    reports.answers[1] (true);

    EXPECT_EQ (presetNames (*pack ("First")), Names { "Old1" });
    EXPECT_EQ (presetNames (*pack ("Second")), Names { "New2" });
    // A yes replaces the folder and does not merge into it, so files that the archive lacks are
    // gone.
    EXPECT_FALSE (presetsFolder.getChildFile ("Second/old.tovo").exists()) << "replaced whole";
    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findDirectories, false, ".*").size(), 0) << "no staging left";

    // Without a question to ask, an existing pack is replaced.
    Reports silent;
    // The new Reports keeps no questions and has no answer, so askOverwrite is unset for this
    // import.
    ASSERT_TRUE (import ({ buildArchive ("again.ztovo", { { "First/newer.tovo", presetJson ("Newer") } }) }, silent.callbacks (std::nullopt)));
    EXPECT_EQ (presetNames (*pack ("First")), Names { "Newer" });
}

TEST_F (PackArchives, ReadOnlyAndReservedPacksAreReportedWithoutAQuestion)
{
    // Six folders, six reports. The second differs from the first in case alone and is refused all
    // the same.
    const auto archive = buildArchive ("reserved.ztovo", {
        { "INIT/a.tovo", presetJson ("A") }, { "init/a.tovo", presetJson ("A") }, { "Locked/a.tovo", presetJson ("A") },
        { "Factory/a.tovo", presetJson ("A") }, { "thumbnails/a.tovo", presetJson ("A") },
        { "Sequencer/a.tovo", presetJson ("A") },
    });
    const auto before = snapshotOf (root, operations());

    // The answer would be yes to whatever is asked, so a question wrongly put would lead to a
    // visible change.
    Reports reports;
    import ({ archive }, reports.callbacks (true));
    EXPECT_EQ (reports.asked, Names {});
    EXPECT_EQ (reports.skipped.size(), 6u);
    EXPECT_EQ (snapshotOf (root, operations()), before);
}

TEST_F (PackArchives, ArchivesOfOneNameFromTwoFoldersBothImportAndTopLevelPresetsAreNamedAfterTheArchive)
{
    // The first two archives have the same name in different folders, which would clash if
    // unpacking went by file name alone; the second also has its extension in capitals. The loose
    // preset has no folder, so its pack is called after the archive. The last archive is well
    // formed and passed over for its extension.
    const auto a = buildArchive ("one/same.ztovo", { { "Alpha/a.tovo", presetJson ("A") } });
    const auto b = buildArchive ("two/same.ZTOVO", { { "Beta/b.tovo", presetJson ("B") } });
    const auto loose = buildArchive ("Loose.ztovo", { { "l.tovo", presetJson ("L") } });
    const auto other = buildArchive ("ignored.zip", { { "Gamma/g.tovo", presetJson ("G") } });

    Reports reports;
    ASSERT_TRUE (import ({ a, b, loose, other }, reports.callbacks (std::nullopt)));
    EXPECT_NE (pack ("Alpha"), nullptr);
    EXPECT_NE (pack ("Beta"), nullptr);
    ASSERT_NE (pack ("Loose"), nullptr);
    EXPECT_EQ (presetNames (*pack ("Loose")), Names { "L" });
    EXPECT_EQ (pack ("Gamma"), nullptr);
}

TEST_F (PackArchives, AFailedCopyKeepsTheOldPackWholeAndSaysSo)
{
    writePreset ("Mine", "Old.tovo", "Old");
    manager->reloadDatabase();
    const auto before = filesBelow (presetsFolder.getChildFile ("Mine"));
    const auto archive = buildArchive ("big.ztovo", { { "Mine/new.tovo", presetJson ("New") },
                                                      { "Mine/sample.bin", std::string (200'000, 'x') } });

    // Unpacked here; the copy then runs in a process that cannot write files that large.
    Reports reports;
    // Keeping the question splits the import in two: unpacking happens now, without a limit, and
    // copying starts with the answer, inside the child below. Without the split the unpacking
    // would already fail.
    reports.keepQuestions = true;
    ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
    ASSERT_EQ (reports.answers.size(), 1u);

    // The sample has 200,000 bytes and files may grow to 100,000, so the copy breaks off in the
    // middle of the pack.
    const auto reported = resultUnderFileSizeLimit (100'000, [&]
    {
        reports.answers[0] (true);
        // Tested inside the child, as the report goes into the child's copy of the object and the
        // parent's stays empty.
        return reports.skipped.size() == 1 && juce::String (reports.skipped[0]).contains ("nothing was changed");
    });
    EXPECT_EQ (reported, std::optional<bool> (true));
    EXPECT_EQ (filesBelow (presetsFolder.getChildFile ("Mine")), before);
    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findDirectories, false, ".*").size(), 0);

    // In this process the question is still open. Answering no ends the import, so its work folder
    // is gone when TearDown counts them.
    reports.answers[0] (false);
}

TEST_F (PackArchives, AFullDiskWhileUnpackingKeepsTheOldPackWholeAndSaysSo)
{
    writePreset ("Mine", "Old.tovo", "Old");
    manager->reloadDatabase();
    const auto before = filesBelow (presetsFolder.getChildFile ("Mine"));
    // The repeated letter compresses to very little, so the archive is small; it is the unpacked
    // sample that passes the limit.
    const auto archive = buildArchive ("big.ztovo", { { "Mine/new.tovo", presetJson ("New") },
                                                      { "Mine/sample.bin", std::string (200'000, 'x') } });

    // The whole import runs where files cannot grow that large; "replace" would be the answer.
    const auto reported = resultUnderFileSizeLimit (100'000, [&]
    {
        Reports reports;
        juce::Array<juce::File> list { archive };
        // Calls the manager directly and not the import helper, so the child does not run a
        // message loop.
        const bool accepted = manager->importPackArchives (list, reports.callbacks (true));
        // Unpacking comes before the question, so a failure there must not ask about a pack that
        // could not be installed anyway.
        return ! accepted && reports.asked.empty() && reports.skipped.size() == 1
            && juce::String (reports.skipped[0]).contains ("could not be written");
    });
    EXPECT_EQ (reported, std::optional<bool> (true));
    EXPECT_EQ (filesBelow (presetsFolder.getChildFile ("Mine")), before);
}

TEST_F (PackArchives, FoldersThatBecomeOnePackAreBothRefusedByName)
{
    // Each pair is two folders in the archive but one name after cleaning: the space at the end is
    // dropped, and the colon becomes an underscore.
    const std::vector<std::pair<std::string, std::string>> cases { { "Evil", "Evil " }, { "Ev:il", "Ev_il" } };
    for (const auto& [first, second] : cases)
    {
        SCOPED_TRACE (first + " / " + second);
        const auto archive = buildArchive ("two.ztovo", { { first + "/a.tovo", presetJson ("A") },
                                                          { second + "/b.tovo", presetJson ("B") },
                                                          { "Fine/c.tovo", presetJson ("C") } });
        Reports reports;
        EXPECT_TRUE (import ({ archive }, reports.callbacks (true)));
        EXPECT_EQ (pack ("Evil"), nullptr);
        EXPECT_EQ (pack ("Ev_il"), nullptr);
        ASSERT_NE (pack ("Fine"), nullptr);
        // One report for each of the two folders, and each names both, so the user can see what
        // clashed. Taking either one would mean choosing for the user.
        ASSERT_EQ (reports.skipped.size(), 2u);
        for (const auto& report : reports.skipped)
        {
            EXPECT_NE (report.find ("\"" + first + "\""), std::string::npos) << report;
            EXPECT_NE (report.find ("\"" + second + "\""), std::string::npos) << report;
        }
        // Both rounds import a pack of this name, so it is removed to keep the second round from
        // finding the first one's.
        ASSERT_TRUE (manager->deletePack (*pack ("Fine")));
        archive.deleteFile();
    }
}

TEST_F (PackArchives, AQuestionWaitingInOneInstanceSurvivesAnExportOfAnother)
{
    const auto archive = buildArchive ("mine.ztovo", { { "Mine/new.tovo", presetJson ("New") } });
    Reports reports;
    reports.keepQuestions = true;
    ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));

    // A second manager on the same folders, as when the plug-in is loaded twice. Its start and its
    // own operations must leave the work folder of the waiting import alone, since the answer
    // still needs the files in it.
    PresetManager second (manager->getOptions(), plugin.getter(), plugin.applier());
    second.initialise();
    for (const auto& p : second.getPacks())
        if (p.name == "Mine")
            ASSERT_TRUE (second.exportPackToArchive (p, archives.getChildFile ("other.ztovo")));
    Reports secondReports;
    second.importPackArchives ({ buildArchive ("x.ztovo", { { "X/x.tovo", presetJson ("X") } }) }, secondReports.callbacks (std::nullopt));

    ASSERT_EQ (reports.answers.size(), 1u);
    reports.answers[0] (true);
    // The files unpacked before the second manager appeared are still there to be installed. X is
    // listed as well, although the other manager installed it.
    EXPECT_EQ (presetNames (*pack ("Mine")), Names { "New" });
    EXPECT_NE (pack ("X"), nullptr);
}

TEST_F (PackArchives, AnUnansweredOrLateQuestionEndsTheImportSafely)
{
    writePreset ("Alpha", "old.tovo", "Old");
    manager->reloadDatabase();
    const auto archive = buildArchive ("two.ztovo", { { "Alpha/a.tovo", presetJson ("A") }, { "Zeta/z.tovo", presetJson ("Z") } });

    {
        // The holder goes away without answering: the import ends there.
        Reports reports;
        reports.keepQuestions = true;
        ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
        // The unpacked files stay on disk as long as the question is open.
        EXPECT_EQ (operations().findChildFiles (juce::File::findDirectories, false, "*").size(), 1);
        // Destroying the stored function is the signal that no answer will come. The message loop
        // then gets time for the cleanup.
        reports.answers.clear();
        pump();
        EXPECT_EQ (presetNames (*pack ("Alpha")), Names { "Old" });
        // Zeta exists nowhere and would need no question, but it comes after Alpha and is not
        // reached.
        EXPECT_EQ (pack ("Zeta"), nullptr);
    }
    {
        // The manager goes first: the answer changes nothing.
        Reports reports;
        reports.keepQuestions = true;
        ASSERT_TRUE (import ({ archive }, reports.callbacks (std::nullopt)));
        const auto before = snapshotOf (presetsFolder);
        // The stored answer outlives the manager it belongs to, so calling it must not touch the
        // manager any more.
        manager.reset();
        reports.answers[0] (true);
        EXPECT_EQ (snapshotOf (presetsFolder), before);
    }
    makeManager();
}

TEST_F (PackArchives, WorkFoldersOlderThanADayAreRemovedAtStart)
{
    const auto stale = operations().getChildFile ("op-stale");
    const auto fresh = operations().getChildFile ("op-fresh");
    writePresetFile (stale.getChildFile ("x/left.tovo"), "x");
    writePresetFile (fresh.getChildFile ("x/busy.tovo"), "x");
    // Set after the file is written, because creating something in a folder renews its time. 25
    // hours is just past the limit of a day.
    stale.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (25));

    makeManager();
    EXPECT_FALSE (stale.exists());
    EXPECT_TRUE (fresh.exists());
    // Left in place it would fail the check in TearDown, which expects no work folders.
    fresh.deleteRecursively();
}

namespace
{
struct LeftOverCase
{
    const char* label;
    const char* folder;   // beside the packs, holding one preset
    int ageMinutes;
    const char* afterwards; // the folder that then holds that preset ("" when it is gone)
};
}

TEST_F (PackArchives, LeftOversOfAnInstallCutShortAreSettledAtStart)
{
    // Names that count are a dot, the pack, ".importing-" or ".replaced-" and 16 hexadecimal
    // digits; the last three rows show that other hidden folders stay at any age. The limit lies
    // between 30 and 61 minutes, as a younger folder may belong to an install still running. An
    // old set-aside pack is the sole copy if its pack is missing, so Gone is put back, while Mine
    // exists and its set-aside copy goes.
    const LeftOverCase cases[] {
        { "an old staged copy goes",                  ".Alpha.importing-0123456789abcdef", 61,   "" },
        { "a fresh staged copy may be mid-install",    ".Beta.importing-0123456789abcdef",  30,   ".Beta.importing-0123456789abcdef" },
        { "an old set-aside pack whose replacement arrived goes", ".Mine.replaced-00000000000000ff", 120, "" },
        { "an old set-aside pack without replacement is put back", ".Gone.replaced-00000000000000ff", 120, "Gone" },
        { "a fresh set-aside pack may be mid-install", ".Lost.replaced-00000000000000ff", 5,    ".Lost.replaced-00000000000000ff" },
        { "the user's own hidden pack stays",         ".Private",                           600,  ".Private" },
        { "a name the library never makes stays",     ".Alpha.importing-xyz",               600,  ".Alpha.importing-xyz" },
        { "another purpose stays",                    ".Alpha.backup-0123456789abcdef",     600,  ".Alpha.backup-0123456789abcdef" },
    };

    // The cleanup belongs to the start of a manager, so the old one goes and a new one is made
    // once the folders are in place.
    manager.reset();
    for (const auto& c : cases)
    {
        const auto folder = presetsFolder.getChildFile (c.folder);
        // The label is written as the content, so the checks below can tell which case a file came
        // from even after its folder was renamed.
        writePresetFile (folder.getChildFile ("Kept.tovo"), c.label);
        ASSERT_TRUE (folder.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::minutes (c.ageMinutes)));
    }
    const auto mineBefore = snapshotOf (presetsFolder.getChildFile ("Mine"));

    makeManager();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // The folder is expected to be gone if it was deleted or renamed, that is, if the name
        // afterwards is another one or empty.
        if (juce::String (c.folder) != c.afterwards)
            EXPECT_FALSE (presetsFolder.getChildFile (c.folder).exists());
        if (*c.afterwards != 0)
            EXPECT_EQ (bytesOf (presetsFolder.getChildFile (c.afterwards).getChildFile ("Kept.tovo")).toString(), juce::String (c.label));
    }
    EXPECT_EQ (snapshotOf (presetsFolder.getChildFile ("Mine")), mineBefore);
    // Put back before the packs are listed, so it appears at this very start and not at the next
    // one.
    EXPECT_NE (pack ("Gone"), nullptr);
    EXPECT_NE (pack (".Private"), nullptr);
}

//==============================================================================
namespace
{
// What may become of the harmless pack beside the odd entry: with archiveRefused nothing is
// installed, with the other two the pack arrives without the part that was refused.
enum class Outcome { archiveRefused, entryLeftOut, pictureRefused };

struct HostileCase
{
    const char* label;
    std::function<juce::MemoryBlock()> make;
    Outcome outcome;
};

std::vector<RawEntry> withSafePack (std::vector<RawEntry> entries)
{
    // Put first, so the harmless preset is already accounted for when the reader comes to the odd
    // entry.
    entries.insert (entries.begin(), RawEntry { "Safe/a.tovo", presetJson ("A") });
    return entries;
}

juce::MemoryBlock raw (std::vector<RawEntry> entries) { return rawZip (withSafePack (std::move (entries))); }

// A name that nothing else uses, so finding it somewhere proves that an entry got there.
const std::string marker = "escape-3f9c1";

std::vector<HostileCase> hostileCases()
{
    // Odd paths cost the entry alone, while a link or FIFO, too many entries or shared data cost
    // the whole archive. Two rows use one path as both file and folder, in either order. The NUL
    // row passes the length 14 because a plain literal would end at the NUL: 6 characters, the NUL
    // and 7 more.
    return {
        { "parent folders", [] { return raw ({ { "../../../../../../" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "parent inside", [] { return raw ({ { "Safe/../../" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "absolute", [] { return raw ({ { "/tmp/" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "home", [] { return raw ({ { "~/" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "other home", [] { return raw ({ { "~root/" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "backslashes", [] { return raw ({ { "Safe\\..\\..\\" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "empty", [] { return raw ({ { "", "x" } }); }, Outcome::entryLeftOut },
        { "dot", [] { return raw ({ { "Safe/./" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "control character", [] { return raw ({ { "Safe/a\x01" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "NUL", [] { return raw ({ { std::string ("Safe/a\0/../../", 14) + marker, "x" } }); }, Outcome::entryLeftOut },
        { "too deep", [] { return raw ({ { "Safe/1/2/3/4/5/6/7/8/9/10/11/12/13/14/15/16/" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "file then folder", [] { return raw ({ { "Safe/dup", "x" }, { "Safe/dup/" + marker, "x" } }); }, Outcome::entryLeftOut },
        { "folder then file", [] { return raw ({ { "Safe/dup/", "" }, { "Safe/dup", "x" } }); }, Outcome::entryLeftOut },
        { "symbolic link", [] { return raw ({ { "Safe/link.tovo", "/etc/hostname", 0120777u << 16 } }); }, Outcome::archiveRefused },
        { "FIFO", [] { return raw ({ { "Safe/fifo", "", 0010644u << 16 } }); }, Outcome::archiveRefused },
        { "5000 entries", []
          {
              // With the preset put in front this makes 5001 entries, all empty but that one, so
              // the count is what refuses the archive and not the size.
              std::vector<RawEntry> entries;
              for (int i = 0; i < 5000; ++i)
                  entries.push_back ({ "Safe/f" + std::to_string (i), "" });
              return raw (std::move (entries));
          }, Outcome::archiveRefused },
        { "200 MB of zeros", [] { return zerosArchive (true); }, Outcome::entryLeftOut },
        { "200 MB of zeros declared small", [] { return zerosArchive (false); }, Outcome::entryLeftOut },
        { "records sharing one stream", [] { return recordsSharingOneStream (64, 4 << 20); }, Outcome::archiveRefused },
        { "30000 x 30000 picture", [] { return raw ({ { "Safe/Safe.png", pngDeclaring (30000, 30000).toString().toStdString() } }); }, Outcome::pictureRefused },
    };
}
}

TEST_F (PackArchives, HostileArchivesWriteNothingOutsideTheirWorkFolder)
{
    const auto home = root.getChildFile ("home");
    home.createDirectory();
    // Copied into a string before HOME is changed, as the pointer from getenv may not survive
    // that. The variable then points at an empty folder, where a path with a tilde would show up.
    const juce::String realHome (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : "");
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    for (const auto& c : hostileCases())
    {
        SCOPED_TRACE (c.label);
        const auto archive = writeArchive ("hostile.ztovo", c.make());
        // Taken after the archive is written, so the archive itself is no difference.
        const auto before = snapshotOf (root, operations());

        // The work folder is watched while the import runs.
        std::atomic<bool> running { true };
        // Shared between the two threads and therefore atomic. The watcher alone raises the
        // values, and the test reads them after joining it.
        std::atomic<juce::int64> peak { 0 }, largestFile { 0 };
        // Looking at the folder afterwards would not do, because the import removes it; a large
        // file that existed for a moment has to be caught while it is there.
        std::thread watcher ([&]
        {
            while (running)
            {
                juce::int64 total = 0;
                for (const auto& entry : juce::RangedDirectoryIterator (operations(), true, "*", juce::File::findFiles))
                {
                    total += entry.getFileSize();
                    largestFile = juce::jmax (largestFile.load(), entry.getFileSize());
                }
                peak = juce::jmax (peak.load(), total);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        Reports reports;
        const bool accepted = import ({ archive }, reports.callbacks (std::nullopt));
        // The flag ends the watcher's loop, and join makes sure it no longer uses the variables
        // captured by reference before they go out of scope.
        running = false;
        watcher.join();

        EXPECT_FALSE (reports.skipped.empty());
        EXPECT_LE (peak.load(), PackArchiveReader::maxTotalBytes);
        EXPECT_LE (largestFile.load(), PackArchiveReader::maxEntryBytes);
        EXPECT_EQ (operations().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0);

        auto after = snapshotOf (root, operations());
        if (c.outcome == Outcome::archiveRefused)
        {
            EXPECT_FALSE (accepted);
            EXPECT_EQ (pack ("Safe"), nullptr);
        }
        else
        {
            // The harmless part arrives, and nothing else.
            EXPECT_TRUE (accepted);
            ASSERT_NE (pack ("Safe"), nullptr);
            EXPECT_EQ (presetNames (*pack ("Safe")), Names { "A" });
            EXPECT_FALSE (thumbnails().getChildFile ("Safe.png").exists());
            // Deleting the pack should bring the tree back to the state before the import, so one
            // comparison serves all outcomes.
            EXPECT_TRUE (manager->deletePack (*pack ("Safe")));
            after = snapshotOf (root, operations());
        }
        // Deleting the pack again rewrote the metadata file; its own tests cover it.
        auto expected = before;
        // Removed from both snapshots, as the files may be missing in one and present in the
        // other.
        for (auto* snapshot : { &expected, &after })
            for (const auto* name : { "settings/.preset_metadata.xml.lock", "settings/preset_metadata.xml" })
                snapshot->erase (name);
        EXPECT_EQ (after, expected);

        // Climbs from the work folder through its parents, where entries with ".." would land. The
        // loop stops at the root, which is its own parent, without looking into it, so the root is
        // checked separately below.
        for (auto folder = operations(); folder != folder.getParentDirectory(); folder = folder.getParentDirectory())
            EXPECT_FALSE (folder.getChildFile (marker).exists()) << folder.getFullPathName();
        EXPECT_FALSE (juce::File ("/" + marker).exists());
        EXPECT_FALSE (juce::File ("/tmp/" + marker).exists());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile (marker).exists());
        archive.deleteFile();
    }

    ::setenv ("HOME", realHome.toRawUTF8(), 1);
    EXPECT_EQ (snapshotOf (home), TreeSnapshot {});
}

//==============================================================================
namespace
{
struct InflationCase
{
    const char* label;
    std::function<juce::MemoryBlock()> make;
    bool refused;
};
}

// Every byte inflated is spent from the operation's budget, whether the entry is kept or not,
// so no archive makes an import work through more than the budget.
TEST_F (PackArchives, EveryByteInflatedIsSpentFromTheBudget)
{
    // 4 MiB, that is 4 * 1,048,576 = 4,194,304 bytes, small enough for entries of 1 MiB to reach
    // it quickly.
    constexpr juce::int64 budget = 4 << 20;
    const auto entries = [] (int count, int zeros, juce::uint32 declared, bool rightChecksum)
    {
        std::vector<DeflatedEntry> list;
        for (int i = 0; i < count; ++i)
            list.push_back ({ "Safe/e" + std::to_string (i) + ".bin", zeros, declared, rightChecksum });
        return deflatedZip (list);
    };

    // Eight entries with wrong checksums hold 8 MiB against a budget of 4 and are refused, though
    // none of them would be kept: the work counts, not the result. Sixteen entries that declare 1
    // byte would need 16 MiB in full, so they pass only if the reader stops early in each. Three
    // correct ones need 3 MiB and fit.
    const InflationCase cases[] {
        { "records pointing at one stream", [] { return recordsSharingOneStream (64, 1 << 20); }, true },
        { "entries holding far more than they declare", [&] { return entries (16, 1 << 20, 1, true); }, false },
        { "entries whose checksums fail", [&] { return entries (8, 1 << 20, 1 << 20, false); }, true },
        { "entries that fit", [&] { return entries (3, 1 << 20, 1 << 20, true); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto archive = writeArchive ("inflate.ztovo", c.make());
        const auto folder = root.getChildFile ("unpacked");
        // Emptied for each case, so files of the case before cannot hide or cause a difference.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory().wasOk());

        // A fresh budget for each case; unpack lowers this variable directly.
        auto left = budget;
        const auto outcome = PackArchiveReader::unpack (archive, folder, left);
        EXPECT_EQ (outcome.refusal.isNotEmpty(), c.refused) << outcome.refusal;
        EXPECT_LE (outcome.bytesInflated, budget);
        // What was spent and what is left must add up exactly, also after a refusal, since later
        // archives of the same import go on with the rest.
        EXPECT_EQ (left, budget - outcome.bytesInflated);
        // A refusal can come after some entries were written, so those have to be gone again.
        if (c.refused)
            EXPECT_EQ (snapshotOf (folder), TreeSnapshot {});
    }
}
