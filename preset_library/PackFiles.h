#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Folder walking, copying and renaming for packs. A pack folder may hold anything a user or
// another program put there: links to large folders or to themselves, FIFOs, devices. Nothing
// here follows a link or opens anything but a regular file, and walks stop at a depth.
namespace plain_preset_manager::presets
{
constexpr int maxPackFolderDepth = 16;

// The item itself, links not followed.
bool isRegularFileNoFollow (const juce::File& file);
bool isFolderNoFollow (const juce::File& file);
// What a link points to may be a regular file (a file the user picked may be a link).
bool isRegularFileFollowingLinks (const juce::File& file);
// True also for a link that points nowhere, which juce::File::exists calls missing.
bool existsNoFollow (const juce::File& file);

// The regular files below `folder` (hidden ones too) whose names match the wildcard, found
// without following links, at most maxPackFolderDepth folders deep (1 = direct files only).
// `leftOut`, when given, becomes the first item the walk passed over that a copy of the whole
// folder would miss: a link, a special file, or a folder below the depth that is not empty.
std::vector<juce::File> findRegularFiles (const juce::File& folder, const juce::String& wildcard, int maxDepth,
                                          juce::File* leftOut = nullptr);

// The direct sub-folders of `folder` (hidden ones too), links left out.
std::vector<juce::File> findSubFoldersNoFollow (const juce::File& folder);

// Copies the folder's regular files and sub-folders into `target` (created, must not exist
// yet); links and special files are left behind. False when anything that should have been
// copied was not, a name among them included that childFile refuses; the caller removes what
// was made.
bool copyFolderWithoutLinks (const juce::File& source, const juce::File& target);

// Copies a regular file to a new file and checks that every byte arrived (juce::File::copyFileTo
// reports success for a copy cut short by a full disk). A failed copy is removed.
bool copyRegularFile (const juce::File& source, const juce::File& target);

// Renames in one step. The first replaces an existing file at `to`; the second never replaces
// anything and fails when `to` exists.
bool renameReplacing (const juce::File& from, const juce::File& to);
bool renameWithoutReplacing (const juce::File& from, const juce::File& to);

// A name for a temporary item beside `target`, hidden and not yet taken, that no pattern on
// the target's extension lists.
juce::File temporarySiblingOf (const juce::File& target, const juce::String& purpose);
// True for a name temporarySiblingOf (or the library's file writer) makes: a pack being
// imported or replaced, or what a cut-short import left behind, is never a pack of its own.
bool isTemporarySiblingName (const juce::String& fileName);
// The purpose a temporarySiblingOf name was made for ("importing", "replaced", ...) and the
// name of the item it stands beside; both empty for any other name.
struct TemporarySiblingParts
{
    juce::String targetName, purpose;
};
TemporarySiblingParts splitTemporarySiblingName (const juce::String& fileName);

// Pack pictures: PNG or JPEG files of at most 16 MiB whose header declares at most 4096 pixels
// each way and that decode to a picture. Decoding a picture allocates what its header declares,
// so the header is read first; anything else (another format, a damaged header or picture, a
// FIFO) is refused.
constexpr juce::int64 maxPackImageFileBytes = 16 << 20;
constexpr int maxPackImageSide = 4096;
bool isAcceptablePackImage (const juce::File& file);
}
