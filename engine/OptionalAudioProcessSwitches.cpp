/*
 * Keeps one atomic flag per optional effect, stored at the effect's index in effectOrder; calls
 * that take an id first translate it to that slot. The accesses are relaxed because each flag
 * stands alone and publishes no other data.
 */
#include "engine/OptionalAudioProcessSwitches.h"

#include <algorithm>

// Returns -1 for an id outside effectOrder, which callers must test before indexing flags.
int OptionalAudioProcessSwitches::slotOf (int id) noexcept
{
    for (size_t i = 0; i < effectOrder.size(); ++i)
        if (effectOrder[i] == id)
            return (int) i;
    return -1;
}

// Flags change one by one, so a concurrent reader may see part of the new set. Passing {5, 3} sets
// slots 3 and 1, and the getter then returns {3, 5}.
void OptionalAudioProcessSwitches::setOnOptionalAudioProcesses (const std::vector<int>& ids) noexcept
{
    for (size_t i = 0; i < effectOrder.size(); ++i)
        flags[i].store (std::find (ids.begin(), ids.end(), effectOrder[i]) != ids.end(), std::memory_order_relaxed);
}

std::vector<int> OptionalAudioProcessSwitches::getOnOptionalAudioProcesses() const
{
    std::vector<int> ids;
    for (size_t i = 0; i < effectOrder.size(); ++i)
        if (flags[i].load (std::memory_order_relaxed))
            ids.push_back (effectOrder[i]);
    return ids;
}

bool OptionalAudioProcessSwitches::isOn (int id) const noexcept
{
    const int slot = slotOf (id);
    return slot >= 0 && flags[(size_t) slot].load (std::memory_order_relaxed);
}

void OptionalAudioProcessSwitches::setOn (int id, bool on) noexcept
{
    if (const int slot = slotOf (id); slot >= 0)
        flags[(size_t) slot].store (on, std::memory_order_relaxed);
}

// The pointer leads into this object, so it must not outlive it.
std::atomic<bool>* OptionalAudioProcessSwitches::getFlag (int id) noexcept
{
    const int slot = slotOf (id);
    return slot >= 0 ? &flags[(size_t) slot] : nullptr;
}
