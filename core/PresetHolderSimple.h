#pragma once

#include "core/PresetHolder.h"

// Serves a fixed list of folders given at construction (the compiled-in profiles).
class PresetHolderSimple : public PresetHolder
{
public:
    explicit PresetHolderSimple (std::vector<Folder> fixedFolders);

    std::vector<Folder>& getFolders() override;

private:
    std::vector<Folder> folders;
};
