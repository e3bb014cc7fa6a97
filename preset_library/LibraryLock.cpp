/*
 * Takes an exclusive lock in the constructor and gives it back in the destructor, with flock on
 * Linux, macOS and BSD and juce::InterProcessLock elsewhere; construction can fail or time out, so
 * callers must ask isLocked() before touching what the lock guards.
 */
#include "preset_library/LibraryLock.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <cerrno>
 #include <fcntl.h>
 #include <sys/file.h>
 #include <unistd.h>
#endif

namespace plain_preset_manager::presets
{
LibraryLock::LibraryLock (const juce::File& lockFile, int timeoutMs)
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    if (lockFile == juce::File() || ! lockFile.getParentDirectory().createDirectory().wasOk())
        return;

    fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    for (;;)
    {
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
        {
            locked = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        // The first attempt comes before this test, so a timeout of 0 still tries once and then
        // gives up without sleeping.
        if (juce::Time::getMillisecondCounter() >= deadline)
            break;
        juce::Thread::sleep (5);
    }

    ::close (fd);
    fd = -1;
   #else
    processLock = std::make_unique<juce::InterProcessLock> (
        "plain_preset_manager_" + juce::String::toHexString (lockFile.getFullPathName().hashCode64()));
    locked = processLock->enter (timeoutMs);
   #endif
}

LibraryLock::~LibraryLock()
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    if (fd >= 0)
    {
        ::flock (fd, LOCK_UN);
        ::close (fd);
    }
   #else
    if (locked)
        processLock->exit();
   #endif
}
}
