#pragma once

#include <juce_core/juce_core.h>

#include "guarded_io/GuardedFile.h"

#include <optional>

namespace plain_preset_manager::presets
{
// What a listing reads from a preset file, and only that: the state it carries is checked and
// counted under the reader's limits but never built, so a file's content cannot make a scan
// costly. What was read is kept for the whole process under the file's stamp (size, times,
// inode), so a rescan after an edit, and every other instance of the library, reads again only
// the files that changed since. A file changed within the last seconds is read again whatever
// its stamp says, as a file system's clock may not tell two quick writes apart.
class PresetHeaders
{
public:
    struct Header
    {
        // Each text read as readStringProperty reads it (empty when absent).
        juce::String plugin, pluginName, statePluginName, presetId;
        // The "name" member when present and not void.
        std::optional<juce::String> name;
    };

    // The header of the file as it is now; nothing when it is not a regular file, is beyond the
    // preset file limits or holds no object in the selected form.
    static std::optional<Header> read (const juce::File& file);

    // read, for a file just listed with its stamp: a file unchanged since it was last read costs
    // no look at the disk at all.
    static std::optional<Header> read (const GuardedFile::ListedFile& listed);

    // The header of the file as it is now, its whole text checked and counted under the preset
    // file limits (nothing when they refuse it), never taken from or kept for a scan: for a
    // one-time judgement of files that came from outside, such as a pack being imported.
    static std::optional<Header> readChecked (const juce::File& file);

    // Forgets everything kept (a benchmark measuring a cold start).
    static void forgetAll();

private:
    static std::optional<Header> readStamped (const juce::File& file, const std::optional<GuardedFile::Stamp>& stamp);
};
}
