#pragma once

#include "tests/preset_library/LibraryFixture.h"

#include "preset_library/LibraryLock.h"
#include "preset_library/PackFiles.h"

#include <juce_graphics/juce_graphics.h>
#include <sys/stat.h>

#include <map>

namespace librarytest
{
// A real picture of the given size in the file's format (by extension).
inline void writePicture (const juce::File& file, int width, int height, juce::Colour colour = juce::Colours::orange)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    image.clear (image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    if (file.getFileExtension().equalsIgnoreCase (".png"))
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    else
        ASSERT_TRUE (juce::JPEGImageFormat().writeImageToStream (image, out));
}

// A PNG whose header declares the size, followed by a little filler: a decoder would reserve
// width x height pixels before it reads any of them.
inline juce::MemoryBlock pngDeclaring (juce::uint32 width, juce::uint32 height)
{
    juce::MemoryOutputStream out;
    const juce::uint8 signature[] { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    out.write (signature, sizeof (signature));
    out.writeIntBigEndian (13);
    out.write ("IHDR", 4);
    out.writeIntBigEndian ((int) width);
    out.writeIntBigEndian ((int) height);
    const juce::uint8 rest[] { 8, 2, 0, 0, 0 };
    out.write (rest, sizeof (rest));
    out.writeIntBigEndian (0);
    out.writeRepeatedByte (0, 64);
    return out.getMemoryBlock();
}

// Every file and folder below the root, links not followed, with each file's bytes: equal
// snapshots mean nothing below the root changed.
using TreeSnapshot = std::map<std::string, std::string>;

inline void snapshotInto (const juce::File& root, const juce::File& folder, const juce::File& skip, TreeSnapshot& snapshot)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        if (file == skip)
            continue;
        const auto relative = file.getRelativePathFrom (root).toStdString();
        if (file.isSymbolicLink())
            snapshot[relative] = "link -> " + file.getNativeLinkedTarget().toStdString();
        else if (file.isDirectory())
        {
            snapshot[relative] = "folder";
            snapshotInto (root, file, skip, snapshot);
        }
        else if (isRegularFileNoFollow (file))
            snapshot[relative] = bytesOf (file).toString().toStdString() + "#" + std::to_string (file.getSize());
        else
            snapshot[relative] = "special";
    }
}

inline TreeSnapshot snapshotOf (const juce::File& root, const juce::File& skip = {})
{
    TreeSnapshot snapshot;
    if (root.isDirectory())
        snapshotInto (root, root, skip, snapshot);
    return snapshot;
}

// The folder's files (links not followed) as relative path -> bytes.
inline std::map<std::string, juce::MemoryBlock> filesBelow (const juce::File& folder)
{
    std::map<std::string, juce::MemoryBlock> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
        files[entry.getFile().getRelativePathFrom (folder).toStdString()] = bytesOf (entry.getFile());
    return files;
}

// Runs `work` in a child process at the same time as the caller goes on; `wait` returns
// whether the child's work returned true.
class ChildProcessRun
{
public:
    explicit ChildProcessRun (const std::function<bool()>& work)
    {
        pid = ::fork();
        if (pid == 0)
            ::_exit (work() ? 1 : 0);
    }

    bool wait()
    {
        int status = 0;
        return pid > 0 && ::waitpid (pid, &status, 0) == pid && WIFEXITED (status) && WEXITSTATUS (status) == 1;
    }

private:
    pid_t pid = -1;
};
}
