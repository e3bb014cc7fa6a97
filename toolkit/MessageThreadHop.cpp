/*
 * Runs an update directly when already on the message thread, otherwise posts it with a weak
 * pointer to its component.
 */
#include "toolkit/MessageThreadHop.h"

MessageThreadHop::MessageThreadHop (juce::Component& ownerToUpdate) : owner (&ownerToUpdate) {}

void MessageThreadHop::run (std::function<void()> update) const
{
    // Calling an empty std::function would throw.
    if (update == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        update();
        return;
    }

    juce::MessageManager::callAsync ([target = owner, update = std::move (update)]
    {
        if (target != nullptr)
            update();
    });
}
