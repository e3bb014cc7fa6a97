#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Brings a component's update to the message thread. Catalogue listeners may be called on a
// host's thread (a state restore replays the profile there), where no component may be touched:
// the update then runs later on the message thread, and not at all once the component is gone.
// Build it on the message thread, as a member of the component it updates.
class MessageThreadHop
{
public:
    explicit MessageThreadHop (juce::Component& owner);

    // Runs `update` at once on the message thread, otherwise posts it.
    void run (std::function<void()> update) const;

private:
    // Made on the message thread: copying it elsewhere only counts a reference.
    juce::Component::SafePointer<juce::Component> owner;
};
