#pragma once

#include "core/Folder.h"

#include <vector>

// A source of catalogue folders: a folder tree on disk or a compiled-in list.
class PresetHolder
{
public:
    virtual ~PresetHolder() = default;

    // The holder's current folders. The reference stays valid until the next call or until the
    // holder is destroyed.
    virtual std::vector<Folder>& getFolders() = 0;
};
