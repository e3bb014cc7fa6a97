#pragma once

#include <juce_core/juce_core.h>

// The pack names the library keeps for itself, in one place, so that no pack is made under a
// name the library then hides: the scan, the browser and every operation that names a pack
// (creating, renaming, importing) ask here.
namespace plain_preset_manager::presets
{
// A folder of the presets folder that is never a pack: the pack pictures' folders, and the
// temporary items an import or replacement makes (or an interrupted one left behind).
bool isFolderNameTheScanSkips (const juce::String& folderName);

// A pack the browser never lists, and so navigation never steps into: the scan's picture
// folders, "sequencer" and "packs", in any letter case, blanks around ignored.
bool isPackNameTheBrowserHides (const juce::String& packName);

// A name no pack may be created, renamed or imported under: everything above and the initial
// preset's name (an empty one reserves nothing).
bool isReservedPackName (const juce::String& name, const juce::String& initPresetName);
}
