#pragma once

#include <juce_events/juce_events.h>

#include "toolkit/RegistrationList.h"

class PolledParameterAttachment;

// The one message-thread timer of every PolledParameterAttachment in the process: each tick
// hands over the parameter changes that arrived on other threads. Shared through
// juce::SharedResourcePointer, so it lives exactly as long as some attachment does; it ticks
// only while an attachment is registered. Message thread only.
class ParameterAttachmentPoller : private juce::Timer
{
public:
    static constexpr int ticksPerSecond = 60;

    ParameterAttachmentPoller() = default;
    ~ParameterAttachmentPoller() override;

    void add (PolledParameterAttachment* attachment);
    void remove (PolledParameterAttachment* attachment);

    // What a tick does; for callers that cannot wait for the next one.
    void deliverPendingChanges();

private:
    void timerCallback() override { deliverPendingChanges(); }

    RegistrationList<PolledParameterAttachment> attachments;
    int registered = 0;

    JUCE_DECLARE_NON_COPYABLE (ParameterAttachmentPoller)
};
