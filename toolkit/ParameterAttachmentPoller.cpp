#include "toolkit/ParameterAttachmentPoller.h"

#include "toolkit/PolledParameterAttachment.h"

ParameterAttachmentPoller::~ParameterAttachmentPoller()
{
    stopTimer();
}

void ParameterAttachmentPoller::add (PolledParameterAttachment* attachment)
{
    JUCE_ASSERT_MESSAGE_THREAD
    attachments.add (attachment);

    if (++registered == 1)
        startTimerHz (ticksPerSecond);
}

void ParameterAttachmentPoller::remove (PolledParameterAttachment* attachment)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! attachments.contains (attachment))
        return;

    attachments.removeAll (attachment);

    if (--registered == 0)
        stopTimer();
}

void ParameterAttachmentPoller::deliverPendingChanges()
{
    // A delivery may build or destroy widgets, and with them other attachments: the list skips
    // those that left meanwhile.
    attachments.forEach ([] (PolledParameterAttachment& attachment) { attachment.deliverPendingChange(); });
}
