/*
 * Answers which names are closed to packs in widening sets: a name refused for a new pack is one
 * the scan skips, one the browser hides, or the initial preset's.
 */
#include "preset_library/PackNames.h"

#include "preset_library/PackFiles.h"

namespace plain_preset_manager::presets
{
namespace
{
// Expects trimmed, lower-case text; callers fold " Thumbnails " to "thumbnails" first.
bool isPictureFolderName (const juce::String& folded)
{
    return folded == "thumbnail" || folded == "thumbnails";
}
}

bool isFolderNameTheScanSkips (const juce::String& folderName)
{
    // The temporary-name pattern is exact, so it gets the name unfolded.
    return isPictureFolderName (folderName.trim().toLowerCase()) || isTemporarySiblingName (folderName);
}

bool isPackNameTheBrowserHides (const juce::String& packName)
{
    const auto folded = packName.trim().toLowerCase();
    // "packs" is the folder the processor's own presets catalogue lists.
    return isPictureFolderName (folded) || folded == "sequencer" || folded == "packs";
}

bool isReservedPackName (const juce::String& name, const juce::String& initPresetName)
{
    if (isFolderNameTheScanSkips (name) || isPackNameTheBrowserHides (name))
        return true;
    const auto init = initPresetName.trim();
    return init.isNotEmpty() && name.trim().equalsIgnoreCase (init);
}
}
