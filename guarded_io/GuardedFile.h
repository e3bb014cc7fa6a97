#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <vector>

// The plug-in's one way to read a file that came from outside and to replace a file of its own.
// Its folders are shared with other instances and may hold anything a user, a download or
// another program put there, so:
// - a read takes a regular file only (links followed) and only up to a size: a folder, a FIFO
//   (which would block the reading thread for ever), a device (which would never end), a file
//   larger than the cap or one that grows past it while being read gives nothing, never blocks;
// - a write goes to a hidden sibling first, reaches the disk, and is renamed over the target, so
//   the target is replaced whole or left exactly as it was.
class GuardedFile
{
public:
    // Why a read gave nothing. A caller that would replace what it cannot read must tell a file
    // that is not there, or whose content is too large to be its own, from one that could not be
    // read at all (permissions, a disk error, a folder or device in its place): only the first
    // two may be replaced.
    enum class ReadProblem
    {
        none,
        missing,
        tooLarge,
        notARegularFile,
        readError
    };

    // What tells one version of a file from another without reading it: a file rewritten in
    // place changes its size or times, one replaced by a rename its inode.
    struct Stamp
    {
        juce::int64 size = -1;
        juce::int64 modifiedNs = 0;
        juce::int64 changedNs = 0;
        juce::uint64 inode = 0;
        juce::uint64 device = 0;

        bool operator== (const Stamp& other) const noexcept
        {
            return size == other.size && modifiedNs == other.modifiedNs && changedNs == other.changedNs
                   && inode == other.inode && device == other.device;
        }
        bool operator!= (const Stamp& other) const noexcept { return ! operator== (other); }
    };

    // `problem` (when given) says why nothing was read; `stamp` (when given) is taken from the
    // file that was read, so content and stamp always belong together.
    static std::optional<juce::MemoryBlock> readBytes (const juce::File& file, size_t maxBytes,
                                                       ReadProblem* problem = nullptr, Stamp* stamp = nullptr);

    // readBytes, but of a file larger than `leadingBytes` only its first `leadingBytes` bytes are
    // read (`whole` says which), so a reader that needs only what comes first in a large file
    // pays for that part alone. The file must still be within maxBytes.
    static std::optional<juce::MemoryBlock> readLeadingBytes (const juce::File& file, size_t maxBytes, size_t leadingBytes,
                                                              bool& whole, Stamp* stamp = nullptr);

    struct ListedFile
    {
        juce::File file;
        Stamp stamp;
    };

    // The regular files (links followed) directly inside `folder` whose names match `wildcard`
    // (JUCE's findChildFiles rules: '*' and '?', letter case ignored), with their stamps, in the
    // order the file system gives them: one look at each file, where a listing through JUCE and
    // a stamp take three. What a folder holds is kept for the process under the folder's own
    // stamp, which every file added, removed or renamed in it changes: while that stamp stays
    // (and is old enough to be told from the next change), a listing reads no folder again and
    // only looks at each file. Without `freshStamps` it does not even do that (but for what was
    // no regular file last time, such as a link whose target may have come since), and the stamps
    // are the ones last seen: for a caller that needs the names and reads each file later
    // through the guarded reader, which checks it again.
    static std::vector<ListedFile> listRegularFiles (const juce::File& folder, const juce::String& wildcard, bool freshStamps = true);

    // The stamp of a regular file (links followed); nothing for anything else.
    static std::optional<Stamp> stampOf (const juce::File& file);

    // The bytes as text: a UTF-8 byte-order mark is dropped, a zero byte ends the text, and bytes
    // that are no UTF-8 become U+FFFD.
    static std::optional<juce::String> readText (const juce::File& file, size_t maxBytes);

    // The parent folder must exist. The temporary sibling is hidden and does not end in the
    // target's extension, so a listing by pattern never shows it. A replaced file keeps its
    // permissions. True only when the new content is in place.
    static bool writeAtomically (const juce::File& target, const void* data, size_t numBytes);

private:
    static std::optional<juce::MemoryBlock> readStart (const juce::File& file, size_t maxBytes, size_t leadingBytes, bool& whole,
                                                       ReadProblem* problem, Stamp* stamp);
};
