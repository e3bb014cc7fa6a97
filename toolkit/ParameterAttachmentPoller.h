#pragma once

#include <juce_events/juce_events.h>

#include "toolkit/RegistrationList.h"

class PolledParameterAttachment;

// Hands the parameter changes that arrived on other threads to every PolledParameterAttachment
// in the process. Shared through juce::SharedResourcePointer, so it lives exactly as long as some
// attachment or driver does. While a window is open its clock drives it (ViewGlob registers as a
// driver and delivers on each of its ticks); with no driver it runs a timer of its own while an
// attachment is registered. Message thread only.
class ParameterAttachmentPoller : private juce::Timer
{
public:
    static constexpr int ticksPerSecond = 60;

    ParameterAttachmentPoller() = default;
    ~ParameterAttachmentPoller() override;

    void add (PolledParameterAttachment* attachment);
    void remove (PolledParameterAttachment* attachment);

    // A clock that calls deliverPendingChanges itself; the own timer stops while one is there.
    void addDriver();
    void removeDriver();

    // What a tick does; for callers that cannot wait for the next one. True when a change was
    // handed over.
    bool deliverPendingChanges();

    bool isRunningOwnTimer() const noexcept { return isTimerRunning(); }

private:
    void timerCallback() override { deliverPendingChanges(); }
    void updateOwnTimer();

    RegistrationList<PolledParameterAttachment> attachments;
    int registered = 0;
    int drivers = 0;

    JUCE_DECLARE_NON_COPYABLE (ParameterAttachmentPoller)
};
