#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace plain_preset_manager::presets
{
// An exclusive lock on one library, held across processes: every plug-in instance on the
// machine (in any host) that edits the same settings folder waits for the others. It is an
// advisory lock on a file in that folder, so it ends with the process that holds it.
class LibraryLock
{
public:
    // Waits up to timeoutMs for the lock on lockFile (created when missing).
    LibraryLock (const juce::File& lockFile, int timeoutMs);
    ~LibraryLock();

    bool isLocked() const noexcept { return locked; }

private:
    bool locked = false;
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    int fd = -1;
   #else
    std::unique_ptr<juce::InterProcessLock> processLock;
   #endif

    JUCE_DECLARE_NON_COPYABLE (LibraryLock)
};
}
