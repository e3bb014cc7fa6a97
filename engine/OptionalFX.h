#pragma once

#include "core/MPF.h"

#include <atomic>
#include <vector>

// What an editing panel needs of one optional per-grain effect.
struct OptionalFX
{
    std::atomic<bool>* isOnFlag = nullptr;
    std::vector<MPF*> mpfs;
};
