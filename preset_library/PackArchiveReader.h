#pragma once

#include <juce_core/juce_core.h>

// Unpacks a pack archive (a zip file) that may have been made to do harm. JUCE's own unpacking
// recreates link entries as links and trusts the sizes an archive declares, so this reads the
// zip directory itself and writes entry by entry:
// - a link or special-file entry, entries sharing their data, more entries than the cap, more
//   bytes inflated in total than the budget, and an entry this disk cannot take (full, over a
//   quota) refuse the whole archive (what it wrote is removed);
// - a name that is not a plain relative path (an empty, "." or ".." component, one starting with
//   "~", a backslash, a control character or NUL, invalid UTF-8, deeper than the cap), an entry
//   larger than the cap, an encrypted, damaged or differently compressed entry, and an entry
//   whose path another one already took are left out and listed;
// - bytes are counted as they are inflated, never trusting a declared size: an entry stops at
//   the size it declares (which is capped), and every byte inflated, kept or not, is spent from
//   the budget, so neither the work nor the folder grows past it.
namespace plain_preset_manager::presets
{
class PackArchiveReader
{
public:
    static constexpr int maxEntries = 4096;
    static constexpr juce::int64 maxEntryBytes = 8 << 20;
    static constexpr juce::int64 maxTotalBytes = 256 << 20;
    static constexpr int maxDepth = 16;

    struct Outcome
    {
        // Empty unless the whole archive was refused; then nothing of it is left on disk.
        juce::String refusal;
        // "<entry name>: <why>" for each entry left out.
        juce::StringArray skipped;
        juce::int64 bytesWritten = 0;
        // Every byte inflated, also for entries left out and archives refused.
        juce::int64 bytesInflated = 0;
    };

    // Unpacks the archive into `destination` (an existing, empty folder). `budget` is what the
    // whole operation may still inflate; it shrinks by every byte inflated.
    static Outcome unpack (const juce::File& archive, const juce::File& destination, juce::int64& budget);

    // The path below the folder that the entry name gives, joined as text; the empty File when
    // the name is not a plain relative path (see above). `why` says what is wrong with it.
    static juce::File pathForEntry (const juce::File& folder, const char* name, size_t numBytes, juce::String& why);
};
}
