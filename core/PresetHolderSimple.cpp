/*
 * Hands out the stored list itself, so a caller's edits stay.
 */
#include "core/PresetHolderSimple.h"

PresetHolderSimple::PresetHolderSimple (std::vector<Folder> fixedFolders)
    : folders (std::move (fixedFolders))
{
}

std::vector<Folder>& PresetHolderSimple::getFolders()
{
    return folders;
}
