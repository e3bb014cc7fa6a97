/*
 * Unpacks a zip archive into a folder, checking the sizes, offsets and names it declares before
 * acting on them. unpack reads the directory at the archive's end into Entry records, refuses the
 * archive for links or overlapping data, then takes the entries in order: pathForEntry turns the
 * name into a path, createFoldersBelow makes the parents, and writeEntry inflates and verifies the
 * data. Trouble with a single entry is mostly noted in outcome.skipped, while a disk failure or a
 * spent budget refuses the archive and empties the destination. What was inflated is taken off the
 * caller's budget even then.
 */
#include "preset_library/PackArchiveReader.h"
#include "preset_library/PackFiles.h"

#include "guarded_io/Crc32.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace plain_preset_manager::presets
{
namespace
{
// Signatures as read32 returns them: the bytes 50 4b 05 06 in the file, lowest byte first, give
// 0x06054b50. The sizes below cover the fixed part of each record, before its name and other
// variable fields.
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr juce::uint32 localHeaderSignature = 0x04034b50;
constexpr size_t endOfDirectoryBytes = 22;
constexpr size_t directoryEntryBytes = 46;
constexpr size_t localHeaderBytes = 30;

// Built byte by byte, so neither alignment nor the byte order of the machine matters.
juce::uint16 read16 (const juce::uint8* p) { return (juce::uint16) (p[0] | (p[1] << 8)); }
juce::uint32 read32 (const juce::uint8* p) { return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24); }

struct Entry
{
    // The name exactly as stored; it may hold a NUL or bytes that are no UTF-8, which pathForEntry
    // judges.
    juce::MemoryBlock rawName;
    juce::uint16 flags = 0, method = 0;
    juce::uint32 crc = 0;
    // The archive stores these in 32 bits; the wider type keeps sums such as offset plus size from
    // overflowing.
    juce::int64 compressedSize = 0, uncompressedSize = 0, localHeaderOffset = 0;
    juce::uint32 externalAttributes = 0;

    juce::String displayName() const
    {
        // For messages only: NUL and other bytes shown harmlessly.
        juce::String text;
        for (size_t i = 0; i < rawName.getSize() && i < 120; ++i)
        {
            const auto c = (juce::uint8) rawName[i];
            text << (c >= 0x20 && c < 0x7f ? juce::String::charToString ((juce::juce_wchar) c) : "?");
        }
        return text;
    }

    // Zip marks a folder entry by a trailing slash in its name.
    bool namesFolder() const { return rawName.getSize() > 0 && rawName[rawName.getSize() - 1] == '/'; }

    // Unix modes sit in the upper half of the attributes; 0 there means none were recorded.
    bool isLinkOrSpecial() const
    {
        // The mask keeps the file type bits: mode 0100644 gives 0100000, a regular file, while a
        // symbolic link's 0120777 gives 0120000 and is reported.
        const auto type = (externalAttributes >> 16) & 0170000u;
        return type != 0 && type != 0100000u && type != 0040000u;
    }
};

bool readExactly (juce::InputStream& in, juce::int64 position, void* buffer, size_t size)
{
    // A short read counts as failure, so callers do not parse a half-filled buffer.
    return in.setPosition (position) && in.read (buffer, (int) size) == (int) size;
}

// The archive's directory; a refusal text when it is not one this reader takes.
juce::String readDirectory (juce::FileInputStream& in, std::vector<Entry>& entries)
{
    const auto fileSize = in.getTotalLength();
    if (fileSize < (juce::int64) endOfDirectoryBytes)
        return "it is not a pack archive";

    // The end record is followed only by a comment of at most 65535 bytes, so the last 65557 bytes
    // are enough to find it.
    const auto tailSize = (size_t) juce::jmin<juce::int64> (fileSize, 65535 + (juce::int64) endOfDirectoryBytes);
    juce::HeapBlock<juce::uint8> tail (tailSize);
    if (! readExactly (in, fileSize - (juce::int64) tailSize, tail, tailSize))
        return "it cannot be read";

    juce::int64 end = -1;
    // Starts at the last place where a whole 22-byte record fits, which keeps the field reads
    // below inside tail.
    for (auto i = (juce::int64) (tailSize - endOfDirectoryBytes); i >= 0; --i)
        if (read32 (tail + i) == endOfDirectorySignature)
        {
            end = i;
            break;
        }
    if (end < 0)
        return "it is not a pack archive";

    const auto* record = tail.get() + end;
    const auto count = (int) read16 (record + 10);
    const auto directorySize = (juce::int64) read32 (record + 12);
    const auto directoryOffset = (juce::int64) read32 (record + 16);
    // Where the end record sits in the file; the directory has to end at or before it.
    const auto endPosition = fileSize - (juce::int64) tailSize + end;

    // Both disk numbers must be 0, and the entry count for this disk must equal the total.
    if (read16 (record + 4) != 0 || read16 (record + 6) != 0 || read16 (record + 8) != count)
        return "it spans several files";
    // A field filled with ones says that the real value is in a zip64 record, which is not read
    // here.
    if (count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff)
        return "it uses a format for very large archives";
    if (count > PackArchiveReader::maxEntries)
        return "it holds more than " + juce::String (PackArchiveReader::maxEntries) + " entries";
    if (directoryOffset + directorySize > endPosition)
        return "it is damaged";

    // The extra byte keeps the allocation from being empty when the directory is.
    juce::HeapBlock<juce::uint8> directory ((size_t) directorySize + 1);
    if (directorySize > 0 && ! readExactly (in, directoryOffset, directory, (size_t) directorySize))
        return "it cannot be read";

    size_t position = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto* p = directory.get() + position;
        // The range test comes first, so read32 runs only when a whole fixed record is there.
        if (position + directoryEntryBytes > (size_t) directorySize || read32 (p) != directoryEntrySignature)
            return "it is damaged";

        const size_t nameBytes = read16 (p + 28), extraBytes = read16 (p + 30), commentBytes = read16 (p + 32);
        if (position + directoryEntryBytes + nameBytes > (size_t) directorySize)
            return "it is damaged";

        Entry entry;
        entry.flags = read16 (p + 8);
        entry.method = read16 (p + 10);
        entry.crc = read32 (p + 16);
        entry.compressedSize = read32 (p + 20);
        entry.uncompressedSize = read32 (p + 24);
        entry.externalAttributes = read32 (p + 38);
        entry.localHeaderOffset = read32 (p + 42);
        entry.rawName.append (p + directoryEntryBytes, nameBytes);
        entries.push_back (std::move (entry));

        // The extra and comment lengths are not checked here; if they lead past the directory, the
        // next round's range test refuses before reading.
        position += directoryEntryBytes + nameBytes + extraBytes + commentBytes;
    }
    return {};
}

// Legitimate archives give every entry its own bytes. Entries whose data overlap would make
// one small archive inflate the same stream again and again.
bool entriesShareData (const std::vector<Entry>& entries)
{
    std::vector<std::pair<juce::int64, juce::int64>> spans;
    spans.reserve (entries.size());
    // A span counts the fixed 30 header bytes and the data, but not the local name and extra
    // field. An entry at 0 with 100 compressed bytes covers 0 to 130: a next one at 135 passes,
    // one at 90 counts as shared.
    for (const auto& entry : entries)
        spans.emplace_back (entry.localHeaderOffset, entry.localHeaderOffset + (juce::int64) localHeaderBytes + entry.compressedSize);
    std::sort (spans.begin(), spans.end());
    // Once sorted by start, comparing neighbours is enough: if two spans overlap, the one right
    // after the earlier of them overlaps it too.
    for (size_t i = 1; i < spans.size(); ++i)
        if (spans[i].first < spans[i - 1].second)
            return true;
    return false;
}

// made also covers a folder that was there before.
enum class Folders { made, inTheWay, failed };

// Creates the folders down to `folder` below `root`: inTheWay when an entry already took one of
// the names, failed when this disk could not make one.
Folders createFoldersBelow (const juce::File& root, const juce::File& folder)
{
    if (folder == root)
        return Folders::made;
    if (! folder.isAChildOf (root))
        return Folders::inTheWay;
    // Parents come first, and the recursion ends at root, which counts as made without a look at
    // the disk.
    if (const auto above = createFoldersBelow (root, folder.getParentDirectory()); above != Folders::made)
        return above;
    // Asked before existsNoFollow, because a folder left by an earlier entry can be reused while
    // anything else of that name blocks the path.
    if (isFolderNoFollow (folder))
        return Folders::made;
    if (existsNoFollow (folder))
        return Folders::inTheWay;
    return folder.createDirectory().wasOk() && isFolderNoFollow (folder) ? Folders::made : Folders::failed;
}

// unpack passes over a skipped entry and goes on; overBudget and notWritable make it refuse the
// whole archive.
enum class Written { ok, skipped, overBudget, notWritable };

// Writes one entry, counting every byte inflated in `bytes` whether it is kept or not; on
// anything but ok the file is gone again.
Written writeEntry (juce::FileInputStream& in, const Entry& entry, const juce::File& target, juce::int64 budget,
                    juce::int64& bytes, juce::String& why)
{
    std::array<juce::uint8, localHeaderBytes> header {};
    if (! readExactly (in, entry.localHeaderOffset, header.data(), header.size()) || read32 (header.data()) != localHeaderSignature)
    {
        why = "damaged";
        return Written::skipped;
    }

    // The data's place comes from the local header's own lengths, which may differ from the
    // directory's. A header at 1000 with a 9-byte name and 4 extra bytes puts the data at 1000 +
    // 30 + 9 + 4 = 1043.
    const auto dataStart = entry.localHeaderOffset + (juce::int64) localHeaderBytes + read16 (header.data() + 26) + read16 (header.data() + 28);
    if (dataStart + entry.compressedSize > in.getTotalLength())
    {
        why = "damaged";
        return Written::skipped;
    }

    // The final false leaves the archive stream with unpack, which needs it for the next entries.
    std::unique_ptr<juce::InputStream> data = std::make_unique<juce::SubregionStream> (&in, dataStart, entry.compressedSize, false);
    // Method 8 is raw deflate without a zlib header. The decompressor takes over the released
    // region stream; a stored entry is read from that stream directly.
    if (entry.method == 8)
        data = std::make_unique<juce::GZIPDecompressorInputStream> (data.release(), true, juce::GZIPDecompressorInputStream::deflateFormat);

    juce::uint32 crc = 0;
    bytes = 0;
    auto result = Written::ok;
    {
        // This scope closes the file before target.deleteFile() below, which an open handle can
        // block on Windows.
        juce::FileOutputStream out (target);
        if (! out.openedOk())
        {
            why = "could not be written here: " + out.getStatus().getErrorMessage();
            return Written::notWritable;
        }

        // Small reads, so that an entry inflating past what it declares is stopped early.
        std::vector<juce::uint8> buffer (16384);
        for (;;)
        {
            const auto got = data->read (buffer.data(), (int) buffer.size());
            if (got <= 0)
                break;
            // Going over costs the whole remaining budget. With 100000 left, six full reads make
            // 98304 and a seventh would reach 114688, so bytes is set to 100000 and unpack is left
            // with 0.
            if (bytes + got > budget)
            {
                bytes = budget;
                result = Written::overBudget;
                break;
            }
            bytes += got;
            if (bytes > entry.uncompressedSize)
            {
                why = "damaged (it holds more than it declares)";
                result = Written::skipped;
                break;
            }
            if (! out.write (buffer.data(), (size_t) got))
            {
                why = "could not be written here: " + out.getStatus().getErrorMessage();
                result = Written::notWritable;
                break;
            }
            crc = Crc32::update (crc, buffer.data(), (size_t) got);
        }

        // Buffered bytes reach the disk here, so a full disk may show up only in the status after
        // this call.
        out.flush();
        if (result == Written::ok && ! out.getStatus().wasOk())
        {
            why = "could not be written here: " + out.getStatus().getErrorMessage();
            result = Written::notWritable;
        }
    }

    // Catches data that ended early as well as data of the right length with wrong content.
    if (result == Written::ok && (bytes != entry.uncompressedSize || crc != entry.crc))
    {
        why = "damaged";
        result = Written::skipped;
    }
    if (result != Written::ok)
        target.deleteFile();
    return result;
}
}

//==============================================================================
juce::File PackArchiveReader::pathForEntry (const juce::File& folder, const char* name, size_t numBytes, juce::String& why)
{
    // A NUL would cut the path short wherever it is used as a C string, so such a name is refused
    // before it is decoded.
    if (numBytes == 0 || std::memchr (name, 0, numBytes) != nullptr || ! juce::CharPointer_UTF8::isValidString (name, (int) numBytes))
    {
        why = "unusable name";
        return {};
    }

    auto text = juce::String::fromUTF8 (name, (int) numBytes);
    // Drops one slash only: "a/b/" becomes "a/b", while "a//" keeps an empty component and is
    // refused below.
    if (text.endsWithChar ('/'))
        text = text.dropLastCharacters (1);

    juce::StringArray components;
    components.addTokens (text, "/", {});
    if (components.size() > maxDepth)
    {
        why = "nested deeper than " + juce::String (maxDepth) + " folders";
        return {};
    }

    auto path = folder.getFullPathName();
    for (const auto& component : components)
    {
        // A bad component refuses the whole name instead of being repaired: "a/../b" fails at its
        // second part.
        bool harmless = component.isNotEmpty() && component != "." && component != ".." && ! component.startsWithChar ('~')
                     && ! component.containsChar ('\\');
        for (auto p = component.getCharPointer(); harmless && ! p.isEmpty(); ++p)
            harmless = *p >= 0x20 && *p != 0x7f;
        if (! harmless)
        {
            // A leading slash shows up as an empty first component: "/x" splits into "" and "x".
            why = components.size() > 0 && components[0].isEmpty() ? "absolute path" : "unusable name";
            return {};
        }
        path << "/" << component;
    }

    const juce::File result (path);
    // A name of just "/" leaves no components and so gives the folder itself, which is not its own
    // child and ends here.
    if (! result.isAChildOf (folder))
    {
        why = "unusable name";
        return {};
    }
    return result;
}

// destination must be a folder with nothing in it worth keeping, because each refusal, even one
// before the archive is opened, deletes its contents.
PackArchiveReader::Outcome PackArchiveReader::unpack (const juce::File& archive, const juce::File& destination, juce::int64& budget)
{
    Outcome outcome;
    // What was inflated stays spent: the budget bounds the work as well as the disk space.
    const auto refuse = [&] (const juce::String& why)
    {
        outcome.refusal = why;
        // Clears what is inside destination but keeps the folder itself; the false tells
        // deleteRecursively not to follow symbolic links.
        for (const auto& entry : juce::RangedDirectoryIterator (destination, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively (false);
        outcome.bytesWritten = 0;
        return outcome;
    };
    const auto overBudget = [&]
    {
        return refuse ("it unpacks to more than " + juce::String (maxTotalBytes >> 20) + " MiB");
    };

    if (! isRegularFileFollowingLinks (archive))
        return refuse ("it is not a file");

    juce::FileInputStream in (archive);
    if (! in.openedOk())
        return refuse ("it cannot be read");

    std::vector<Entry> entries;
    if (const auto why = readDirectory (in, entries); why.isNotEmpty())
        return refuse (why);

    // This check and the next run over all entries before anything is written, so these refusals
    // use none of the budget.
    for (const auto& entry : entries)
        if (entry.isLinkOrSpecial())
            return refuse ("it holds a link or a special file (" + entry.displayName() + ")");

    if (entriesShareData (entries))
        return refuse ("it is damaged (entries share their data)");

    for (const auto& entry : entries)
    {
        juce::String why;
        const auto target = pathForEntry (destination, static_cast<const char*> (entry.rawName.getData()), entry.rawName.getSize(), why);
        const auto skip = [&] (const juce::String& reason) { outcome.skipped.add (entry.displayName() + ": " + reason); };

        if (target == juce::File())
        {
            skip (why);
            continue;
        }

        if (entry.namesFolder())
        {
            const auto made = createFoldersBelow (destination, target);
            if (made == Folders::failed)
                return refuse (entry.displayName() + " could not be written here (is the disk full?)");
            if (made == Folders::inTheWay)
                skip ("a file of that name is in the way");
            continue;
        }

        // The order decides between losing one entry and losing the archive: an encrypted,
        // unreadable or oversized entry is skipped before its size is held against the budget. Of
        // two entries with the same path, the first one written stays.
        if ((entry.flags & 1) != 0)
            skip ("encrypted");
        else if (entry.method != 0 && entry.method != 8)
            skip ("compressed in a way this version does not read");
        else if (entry.uncompressedSize > maxEntryBytes)
            skip ("larger than " + juce::String (maxEntryBytes >> 20) + " MiB");
        else if (entry.uncompressedSize > budget)
            return overBudget();
        else if (existsNoFollow (target))
            skip ("another entry already has that path");
        else if (const auto made = createFoldersBelow (destination, target.getParentDirectory()); made != Folders::made)
        {
            if (made == Folders::failed)
                return refuse (entry.displayName() + " could not be written here (is the disk full?)");
            // An earlier file sits where this path needs a folder, as when "a" is followed by
            // "a/b".
            skip ("another entry already has that path");
        }
        else
        {
            juce::int64 bytes = 0;
            const auto written = writeEntry (in, entry, target, budget, bytes, why);
            // Charged before the result is looked at, so skipped and failed entries pay too.
            // writeEntry reports no more than the budget, which therefore does not go below 0.
            budget -= bytes;
            outcome.bytesInflated += bytes;
            // A pack missing a file this disk could not take must not replace a whole one.
            if (written == Written::notWritable)
                return refuse (entry.displayName() + " " + why);
            if (written == Written::overBudget)
                return overBudget();
            if (written == Written::skipped)
            {
                skip (why);
                continue;
            }
            // Counts kept files only, unlike bytesInflated, which also includes entries that were
            // dropped.
            outcome.bytesWritten += bytes;
        }
    }
    // An archive whose entries were all skipped ends here as well, with no refusal set; skipped
    // and bytesWritten show what happened.
    return outcome;
}
}
