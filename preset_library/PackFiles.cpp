/*
 * Asks what each item in a pack folder is in itself, and walks or copies on that answer, so a link
 * back to a parent folder cannot send a walk round in circles. The recursive walk and copy start
 * from a checked root and pass a depth down, one less per level. Temporary names are built and
 * taken apart by the same pattern, so both ends must change together.
 */
#include "preset_library/PackFiles.h"
#include "preset_library/LibraryFiles.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <cstdio>
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
 #define PLAIN_PRESET_POSIX_FILES 1
#else
 #define PLAIN_PRESET_POSIX_FILES 0
#endif

#include "guarded_io/GuardedFile.h"
#include "guarded_io/PictureLoader.h"

#include <vector>

namespace plain_preset_manager::presets
{
namespace
{
#if PLAIN_PRESET_POSIX_FILES
// `info` is filled on success alone, so callers test the result before they look at the mode.
bool statNoFollow (const juce::File& file, struct stat& info)
{
    return file != juce::File() && ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}
#endif

// Every direct entry, hidden ones included, in no particular order.
juce::Array<juce::File> directEntries (const juce::File& folder)
{
    // The listing is finished before the caller acts on it, so recursion and copying do not run
    // inside an open iterator.
    juce::Array<juce::File> entries;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        entries.add (entry.getFile());
    return entries;
}

// `depthLeft` counts this folder too: at 1 its direct files are taken, and each sub-folder's call
// arrives with 0 and stops.
void collectRegularFiles (const juce::File& folder, const juce::String& wildcard, int depthLeft, std::vector<juce::File>& found,
                          juce::File* leftOut)
{
    const auto noteLeftOut = [leftOut] (const juce::File& item)
    {
        // An empty File means nothing was noted yet, so the first item stays.
        if (leftOut != nullptr && *leftOut == juce::File())
            *leftOut = item;
    };

    if (depthLeft <= 0)
    {
        if (leftOut != nullptr && ! directEntries (folder).isEmpty())
            noteLeftOut (folder);
        return;
    }

    for (const auto& entry : directEntries (folder))
    {
        if (isRegularFileNoFollow (entry))
        {
            // A regular file that does not match is passed over without being noted in `leftOut`.
            if (entry.getFileName().matchesWildcard (wildcard, ! juce::File::areFileNamesCaseSensitive()))
                found.push_back (entry);
        }
        else if (isFolderNoFollow (entry))
        {
            collectRegularFiles (entry, wildcard, depthLeft - 1, found, leftOut);
        }
        else
        {
            noteLeftOut (entry);
        }
    }
}

// Creates the target before listing, so empty folders are copied too. Stops at the first failure
// and leaves the partial copy. Unlike the walk, it fails on a folder below the depth even when
// that is empty.
bool copyFolderContents (const juce::File& source, const juce::File& target, int depthLeft)
{
    if (depthLeft <= 0 || ! target.createDirectory().wasOk())
        return false;

    for (const auto& entry : directEntries (source))
    {
        const auto destination = childFile (target, entry.getFileName());
        if (destination == juce::File())
            return false;
        if (isRegularFileNoFollow (entry))
        {
            // The target began empty, so a hit means two source names meet on this disk, such as
            // "Kick" and "kick" where case is ignored.
            if (existsNoFollow (destination) || ! copyRegularFile (entry, destination))
                return false;
        }
        else if (isFolderNoFollow (entry))
        {
            if (existsNoFollow (destination) || ! copyFolderContents (entry, destination, depthLeft - 1))
                return false;
        }
    }
    return true;
}

}

//==============================================================================
bool isRegularFileNoFollow (const juce::File& file)
{
   #if PLAIN_PRESET_POSIX_FILES
    struct stat info {};
    return statNoFollow (file, info) && S_ISREG (info.st_mode);
   #else
    // existsAsFile looks through a link, hence the second test.
    return file.existsAsFile() && ! file.isSymbolicLink();
   #endif
}

bool isFolderNoFollow (const juce::File& file)
{
   #if PLAIN_PRESET_POSIX_FILES
    struct stat info {};
    return statNoFollow (file, info) && S_ISDIR (info.st_mode);
   #else
    return file.isDirectory() && ! file.isSymbolicLink();
   #endif
}

bool isRegularFileFollowingLinks (const juce::File& file)
{
   #if PLAIN_PRESET_POSIX_FILES
    struct stat info {};
    return file != juce::File() && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
   #else
    return file.existsAsFile();
   #endif
}

bool existsNoFollow (const juce::File& file)
{
   #if PLAIN_PRESET_POSIX_FILES
    struct stat info {};
    return statNoFollow (file, info);
   #else
    return file.exists() || file.isSymbolicLink();
   #endif
}

std::vector<juce::File> findRegularFiles (const juce::File& folder, const juce::String& wildcard, int maxDepth, juce::File* leftOut)
{
    std::vector<juce::File> found;
    if (leftOut != nullptr)
        *leftOut = juce::File();
    // A depth above the cap is lowered to it, 40 to 16. A root that is a link or missing gives an
    // empty list and an empty `leftOut`.
    if (isFolderNoFollow (folder))
        collectRegularFiles (folder, wildcard, juce::jmin (maxDepth, maxPackFolderDepth), found, leftOut);
    return found;
}

std::vector<juce::File> findSubFoldersNoFollow (const juce::File& folder)
{
    std::vector<juce::File> found;
    if (isFolderNoFollow (folder))
        for (const auto& entry : directEntries (folder))
            if (isFolderNoFollow (entry))
                found.push_back (entry);
    return found;
}

bool copyFolderWithoutLinks (const juce::File& source, const juce::File& target)
{
    if (! isFolderNoFollow (source) || existsNoFollow (target))
        return false;
    return copyFolderContents (source, target, maxPackFolderDepth);
}

// The target must not exist yet: the failure path deletes whatever stands there.
bool copyRegularFile (const juce::File& source, const juce::File& target)
{
    if (! isRegularFileFollowingLinks (source) || target == juce::File())
        return false;

    bool ok = false;
    {
        juce::FileInputStream in (source);
        juce::FileOutputStream out (target);
        // JUCE opens an existing file at its end, so position 0 means a new or empty one.
        if (in.openedOk() && out.openedOk() && out.getPosition() == 0)
        {
            ok = true;
            std::vector<char> buffer (65536);
            for (;;)
            {
                // 150000 bytes arrive as 65536, 65536 and 18928, then 0. A read error ends the
                // loop as well; the position test below tells the two apart.
                const auto got = in.read (buffer.data(), (int) buffer.size());
                if (got <= 0)
                    break;
                if (! out.write (buffer.data(), (size_t) got))
                {
                    ok = false;
                    break;
                }
            }
            // Pushes out buffered bytes so that a full disk shows in the status read next.
            out.flush();
            ok = ok && out.getStatus().wasOk() && in.getPosition() == in.getTotalLength();
        }
    }

    // Both streams are closed by now, so the sizes are those on disk and the file can be deleted
    // where open files cannot.
    ok = ok && target.getSize() == source.getSize();
    if (! ok)
        target.deleteFile();
    return ok;
}

bool renameReplacing (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File())
        return false;
   #if PLAIN_PRESET_POSIX_FILES
    // Fails across file systems, so both paths must lie on the same one.
    return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
   #else
    return from.moveFileTo (to);
   #endif
}

bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    if (from == juce::File() || to == juce::File() || existsNoFollow (to))
        return false;
   #if PLAIN_PRESET_POSIX_FILES && defined (RENAME_NOREPLACE)
    // The kernel tests and renames in one step, so an item that appears after the test above is
    // not replaced.
    if (::renameat2 (AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes mean the flag or the call is not supported. Any other error is a real
    // failure, and going on could replace what now exists.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
   #endif
    // The file system cannot refuse for us; the test above is as close as it gets.
    return renameReplacing (from, to);
}

juce::File temporarySiblingOf (const juce::File& target, const juce::String& purpose)
{
    auto& random = juce::Random::getSystemRandom();
    for (;;)
    {
        // For "Bass", "importing" and the number 255 this gives
        // ".Bass.importing-00000000000000ff". The padding matters because the splitter wants
        // exactly 16 digits; it also wants a purpose of lower-case letters alone. The name is not
        // reserved until the caller creates the item.
        const auto candidate = target.getSiblingFile ("." + target.getFileName() + "." + purpose + "-"
                                                      + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', 16));
        if (! existsNoFollow (candidate))
            return candidate;
    }
}

TemporarySiblingParts splitTemporarySiblingName (const juce::String& fileName)
{
    // "." + target name + "." + purpose + "-" + 16 hex digits.
    const int lastDot = fileName.lastIndexOfChar ('.');
    // The target name may hold dots but the rest cannot, so the last dot divides them:
    // ".My.Pack.replaced-" plus digits has it at 8, giving "My.Pack". At 0 it is the leading dot,
    // at 1 the target name would be empty.
    if (! fileName.startsWithChar ('.') || lastDot < 2)
        return {};

    const auto tail = fileName.substring (lastDot + 1);
    const auto purpose = tail.upToFirstOccurrenceOf ("-", false, false);
    const auto suffix = tail.fromFirstOccurrenceOf ("-", false, false);
    // containsOnly accepts an empty text, so the purpose is tested for that separately. Without a
    // hyphen the suffix is empty and fails on length.
    if (purpose.isEmpty() || ! purpose.containsOnly ("abcdefghijklmnopqrstuvwxyz")
        || suffix.length() != 16 || ! suffix.containsOnly ("0123456789abcdef"))
        return {};
    return { fileName.substring (1, lastDot), purpose };
}

bool isTemporarySiblingName (const juce::String& fileName)
{
    return splitTemporarySiblingName (fileName).purpose.isNotEmpty();
}

// The largest side the browser shows a pack picture at.
constexpr int packPictureSide = 400;

bool isAcceptablePackImage (const juce::File& file)
{
    // Read once into memory, so the decoder judges these bytes even if the file changes meanwhile.
    const auto bytes = GuardedFile::readBytes (file, (size_t) maxPackImageFileBytes);
    if (! bytes)
        return false;
    // Decoded once here, as small as the browser shows it, so a picture that gives none is
    // refused with the others instead of becoming a pack's picture that never shows.
    constexpr PictureLoader::Limits limits { (size_t) maxPackImageFileBytes, maxPackImageSide, (juce::int64) maxPackImageSide * maxPackImageSide };
    return PictureLoader::decodeFitting (bytes->getData(), bytes->getSize(), limits, packPictureSide).outcome == PictureLoader::Outcome::picture;
}
}
