/*
 * Reads, stamps, lists and replaces files, on POSIX systems through descriptors and elsewhere
 * through JUCE. The byte reads, and the text read built on them, run through readStart, which
 * checks type and size before it reads under the cap. A listing first compares the folder's stamp
 * with a process-wide store behind a mutex and reads the folder only when that store cannot
 * answer. A POSIX write goes temporary file, permissions, data, sync, rename, folder sync; the
 * order matters because the rename is what makes the new content visible.
 */
#include "guarded_io/GuardedFile.h"

#include "guarded_io/Utf8Text.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <dirent.h>
 #include <fcntl.h>
 #include <fnmatch.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define GUARDED_IO_POSIX_FILES 1
#else
 #define GUARDED_IO_POSIX_FILES 0
#endif

namespace
{
// Sixteen random hex digits keep simultaneous writers of one target apart, and staying in the
// target's folder keeps the final rename within one file system.
juce::File temporarySibling (const juce::File& target)
{
    auto& random = juce::Random::getSystemRandom();
    return target.getSiblingFile ("." + target.getFileName() + ".part-"
                                  + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16));
}

#if GUARDED_IO_POSIX_FILES
// A single write may take only part of the data, so the loop advances by what was taken. With
// numBytes 0 it succeeds at once, leaving an empty file.
bool writeAll (int fd, const char* data, size_t numBytes)
{
    while (numBytes > 0)
    {
        const auto written = ::write (fd, data, numBytes);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        // Zero bytes taken counts as failure, otherwise the loop could spin without progress.
        if (written == 0)
            return false;
        data += written;
        numBytes -= (size_t) written;
    }
    return true;
}

GuardedFile::Stamp stampFrom (const struct stat& info)
{
    const auto nanoseconds = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec; };
    return { (juce::int64) info.st_size, nanoseconds (info.st_mtim), nanoseconds (info.st_ctim),
             (juce::uint64) info.st_ino, (juce::uint64) info.st_dev };
}

// What a folder held when it was last read, kept for the process under the folder's stamp.
struct KnownEntry
{
    // The raw bytes from the directory, so a later fstatat asks for exactly this name without a
    // round trip through juce::String.
    std::string name;
    GuardedFile::ListedFile listed;
};

struct KnownFolder
{
    GuardedFile::Stamp stamp;
    std::vector<KnownEntry> entries;
};

struct KnownFolders
{
    std::mutex lock;
    std::unordered_map<std::string, KnownFolder> folders;
};

KnownFolders& knownFolders()
{
    static KnownFolders instance;
    return instance;
}

// Beyond this many folders (far more than any library holds) everything kept is dropped first.
constexpr size_t maxKnownFolders = 20000;

// A stamp younger than this may not tell the folder apart from its next change: times are kept
// in coarse steps.
bool hasSettled (const GuardedFile::Stamp& stamp)
{
    constexpr juce::int64 settlingNs = juce::int64 { 3 } * 1000000000;
    const auto now = juce::Time::currentTimeMillis() * 1000000;
    return now - juce::jmax (stamp.modifiedNs, stamp.changedNs) > settlingNs;
}

// Makes the rename itself durable, since the new name lives in the folder's data. Failure is
// ignored because the target has already been replaced by then.
void syncFolder (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0)
    {
        ::fsync (fd);
        ::close (fd);
    }
}
#endif
}

std::optional<juce::MemoryBlock> GuardedFile::readBytes (const juce::File& file, size_t maxBytes, ReadProblem* problem, Stamp* stamp)
{
    // Passing maxBytes as the leading size rules out a partial read, since anything larger is
    // refused before that branch; the flag can be dropped.
    bool whole = true;
    return readStart (file, maxBytes, maxBytes, whole, problem, stamp);
}

std::optional<juce::MemoryBlock> GuardedFile::readLeadingBytes (const juce::File& file, size_t maxBytes, size_t leadingBytes, bool& whole, Stamp* stamp)
{
    return readStart (file, maxBytes, leadingBytes, whole, nullptr, stamp);
}

std::optional<juce::MemoryBlock> GuardedFile::readStart (const juce::File& file, size_t maxBytes, size_t leadingBytes, bool& whole,
                                                         ReadProblem* problem, Stamp* stamp)
{
    whole = true;
    ReadProblem ignored;
    auto& why = problem != nullptr ? *problem : ignored;
    why = ReadProblem::none;
    const auto fail = [&why] (ReadProblem reason) -> std::optional<juce::MemoryBlock>
    {
        why = reason;
        return std::nullopt;
    };

    if (file == juce::File())
        return fail (ReadProblem::missing);

   #if GUARDED_IO_POSIX_FILES
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the
    // type and size come from the opened descriptor, not from the name, which may be swapped.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT counts as missing: a permission error reported that way would let a caller
    // overwrite a file it merely could not open.
    if (fd < 0)
        return fail (errno == ENOENT ? ReadProblem::missing : ReadProblem::readError);

    struct Closer { int fd; ~Closer() { ::close (fd); } } closer { fd };

    struct stat info {};
    if (::fstat (fd, &info) != 0)
        return fail (ReadProblem::readError);
    if (! S_ISREG (info.st_mode) || info.st_size < 0)
        return fail (ReadProblem::notARegularFile);
    if ((juce::uint64) info.st_size > maxBytes)
        return fail (ReadProblem::tooLarge);
    // Filled before the bytes are read, so it may be set even when a later read fails; use it only
    // together with returned bytes.
    if (stamp != nullptr)
        *stamp = stampFrom (info);

    // With leadingBytes 4096, a file of 10000 bytes takes this branch and yields 4096; one of
    // exactly 4096 is read whole below.
    if ((juce::uint64) info.st_size > leadingBytes)
    {
        whole = false;
        juce::MemoryBlock bytes (leadingBytes);
        for (size_t total = 0; total < leadingBytes;)
        {
            const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, leadingBytes - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return fail (ReadProblem::readError);
            if (got == 0)
            {
                // Cut short since the size was taken: what was read is all there is.
                bytes.setSize (total);
                whole = true;
                break;
            }
            total += (size_t) got;
        }
        return bytes;
    }

    // One byte more than the file holds is asked for, so a file that grew since is noticed.
    juce::MemoryBlock bytes ((size_t) info.st_size + 1);
    size_t total = 0;
    for (;;)
    {
        // A full buffer means the file grew. With maxBytes 150 and a file first seen at 100 bytes,
        // the buffer starts at 101, grows to min (202, 151) = 151, and filling that too ends in
        // tooLarge.
        if (total == bytes.getSize())
        {
            if (total > maxBytes)
                return fail (ReadProblem::tooLarge);
            bytes.setSize (juce::jmin (bytes.getSize() * 2, maxBytes + 1));
        }

        const auto got = ::read (fd, static_cast<char*> (bytes.getData()) + total, bytes.getSize() - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail (ReadProblem::readError);
        if (got == 0)
            break;
        total += (size_t) got;
    }

    if (total > maxBytes)
        return fail (ReadProblem::tooLarge);
    bytes.setSize (total);
    return bytes;
   #else
    if (! file.exists())
        return fail (ReadProblem::missing);
    if (! file.existsAsFile() || file.getSize() < 0)
        return fail (ReadProblem::notARegularFile);
    if ((juce::uint64) file.getSize() > maxBytes)
        return fail (ReadProblem::tooLarge);
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return fail (ReadProblem::readError);
    // Same form as in stampOf, so both compare equal for an unchanged file. The last three fields
    // stay 0, leaving size and modification time to tell versions apart.
    if (stamp != nullptr)
        *stamp = { file.getSize(), file.getLastModificationTime().toMilliseconds() * 1000000, 0, 0, 0 };
    juce::MemoryBlock bytes;
    whole = (juce::uint64) file.getSize() <= leadingBytes;
    // One byte past the cap is requested, so a file that grew beyond it after the size check is
    // caught below.
    in.readIntoMemoryBlock (bytes, whole ? (juce::ssize_t) maxBytes + 1 : (juce::ssize_t) leadingBytes);
    if (bytes.getSize() > maxBytes)
        return fail (ReadProblem::tooLarge);
    return bytes;
   #endif
}

std::optional<GuardedFile::Stamp> GuardedFile::stampOf (const juce::File& file)
{
    if (file == juce::File())
        return std::nullopt;
   #if GUARDED_IO_POSIX_FILES
    struct stat info {};
    // stat follows links, so a link to a regular file gets its target's stamp, while a dangling
    // one gives nothing.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;
    return stampFrom (info);
   #else
    if (! file.existsAsFile())
        return std::nullopt;
    return Stamp { file.getSize(), file.getLastModificationTime().toMilliseconds() * 1000000, 0, 0, 0 };
   #endif
}

std::vector<GuardedFile::ListedFile> GuardedFile::listRegularFiles (const juce::File& folder, const juce::String& wildcard, bool freshStamps)
{
    std::vector<ListedFile> listed;
    if (folder == juce::File())
        return listed;

   #if GUARDED_IO_POSIX_FILES
    const std::string path = folder.getFullPathName().toStdString();
    DIR* const dir = ::opendir (path.c_str());
    if (dir == nullptr)
        return listed;

    bool oddName = false;
    {
        struct Closer { DIR* dir; ~Closer() { ::closedir (dir); } } closer { dir };
        // Belongs to dir and is closed with it. Looking names up relative to it keeps them tied to
        // the opened folder even if its path is renamed meanwhile.
        const int dirFd = ::dirfd (dir);

        // Taken before the folder is read: a change while it is read leaves a stamp that tells.
        struct stat folderInfo {};
        if (::fstat (dirFd, &folderInfo) != 0)
            return listed;
        const auto folderStamp = stampFrom (folderInfo);
        const std::string pattern = wildcard.toStdString();
        // A zero byte cannot occur in a path, so different pairs of folder and pattern cannot
        // share a key; one folder is kept once per pattern.
        const std::string key = path + '\0' + pattern;

        std::vector<KnownEntry> entries;
        bool known = false;
        {
            auto& kept = knownFolders();
            const std::lock_guard<std::mutex> guard (kept.lock);
            if (const auto found = kept.folders.find (key);
                found != kept.folders.end() && found->second.stamp == folderStamp && hasSettled (folderStamp))
            {
                // Copied out so the lock is released before the files are looked at, which may be
                // slow.
                entries = found->second.entries;
                known = true;
            }
        }

        if (known)
        {
            for (const auto& entry : entries)
            {
                if (! freshStamps && entry.listed.stamp.size >= 0)
                {
                    listed.push_back (entry.listed);
                    continue;
                }
                // What was no regular file is looked at again however old the stamps may be: a
                // link whose target has come since changes nothing in the folder.
                struct stat info {};
                // Flag 0 follows links. A file that has vanished or changed type is left out of
                // the result, though its name stays kept.
                if (::fstatat (dirFd, entry.name.c_str(), &info, 0) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0)
                    listed.push_back ({ entry.listed.file, stampFrom (info) });
            }
            return listed;
        }

        while (const auto* entry = ::readdir (dir))
        {
            if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0
                || ::fnmatch (pattern.c_str(), entry->d_name, FNM_CASEFOLD) != 0)
                continue;

            // A File made from such a name would name another file (JUCE reads a backslash as a
            // separator and a leading tilde as the home folder): JUCE's own listing makes it right.
            if (entry->d_name[0] == '~' || std::strchr (entry->d_name, '\\') != nullptr)
            {
                // Gives up this listing entirely: nothing is stored, so a folder with such a
                // matching name goes through JUCE again next time.
                oddName = true;
                break;
            }

            // Anything but a regular file is kept as a name with no size, never listed.
            KnownEntry seen { entry->d_name, { folder.getChildFile (juce::String::fromUTF8 (entry->d_name)), {} } };
            struct stat info {};
            if (::fstatat (dirFd, entry->d_name, &info, 0) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0)
            {
                seen.listed.stamp = stampFrom (info);
                listed.push_back (seen.listed);
            }
            entries.push_back (std::move (seen));
        }

        if (! oddName)
        {
            auto& kept = knownFolders();
            const std::lock_guard<std::mutex> guard (kept.lock);
            if (kept.folders.size() >= maxKnownFolders)
                kept.folders.clear();
            // Stored even when no name matched, so an empty result is remembered too; an older
            // listing under this key is replaced.
            kept.folders[key] = { folderStamp, std::move (entries) };
            return listed;
        }
    }
    // Drops what was collected before the odd name turned up, or those files would be listed
    // twice.
    listed.clear();
   #endif

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, wildcard, juce::File::FollowSymlinks::yes))
        if (const auto stamp = stampOf (file))
            listed.push_back ({ file, *stamp });
    return listed;
}

std::optional<juce::String> GuardedFile::readText (const juce::File& file, size_t maxBytes)
{
    const auto bytes = readBytes (file, maxBytes);
    if (! bytes)
        return std::nullopt;

    const auto* data = static_cast<const char*> (bytes->getData());
    auto size = bytes->getSize();
    if (size >= 3 && std::memcmp (data, "\xef\xbb\xbf", 3) == 0)
    {
        data += 3;
        size -= 3;
    }
    return Utf8Text::fromBytes (data, size);
}

bool GuardedFile::writeAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory() || ! target.getParentDirectory().isDirectory())
        return false;

   #if GUARDED_IO_POSIX_FILES
    juce::File temporary;
    int fd = -1;
    // O_EXCL refuses a name that already exists, even as a link, so no existing file is written
    // into. Only that clash is retried with a new name, up to eight times.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = temporarySibling (target);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // A new file starts at 0666 cut by the umask, which fchmod ignores, so a target at 0600 stays
    // 0600. It comes before the data, so content is not written under the looser starting mode.
    struct stat existing {};
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ::fchmod (fd, existing.st_mode & 07777);

    bool ok = writeAll (fd, static_cast<const char*> (data), numBytes);
    // The data must be on disk before the rename, otherwise a crash could leave the target's name
    // on incomplete content.
    ok = ok && ::fsync (fd) == 0;
    // close stands first in the expression so that it runs even after an earlier failure; its own
    // error counts as well.
    ok = (::close (fd) == 0) && ok;
    ok = ok && ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;

    if (! ok)
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        return false;
    }

    syncFolder (target.getParentDirectory());
    return true;
   #else
    const auto temporary = temporarySibling (target);
    // The inner block destroys the stream before the move, because some systems refuse to move a
    // file that is still open.
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk())
        {
            written = out.write (data, numBytes);
            out.flush();
            // Buffered bytes may reach the file only in the flush, so the status is read after it.
            written = written && out.getStatus().wasOk();
        }
    }
    if (! written || ! temporary.moveFileTo (target))
    {
        temporary.deleteFile();
        return false;
    }
    return true;
   #endif
}
