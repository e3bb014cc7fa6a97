/*
 * Keeps two counts, registrations and drivers, and ends each change to either in updateOwnTimer,
 * which derives the timer's state from both. A tick or a driver's call then polls the registered
 * attachments for waiting changes.
 */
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
    ++registered;
    updateOwnTimer();
}

void ParameterAttachmentPoller::remove (PolledParameterAttachment* attachment)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! attachments.contains (attachment))
        return;

    attachments.removeAll (attachment);
    --registered;
    updateOwnTimer();
}

void ParameterAttachmentPoller::addDriver()
{
    JUCE_ASSERT_MESSAGE_THREAD
    ++drivers;
    updateOwnTimer();
}

// An unmatched call leaves the count at 0; at -1 the own timer could not start, as it needs
// exactly 0.
void ParameterAttachmentPoller::removeDriver()
{
    JUCE_ASSERT_MESSAGE_THREAD
    drivers = juce::jmax (0, drivers - 1);
    updateOwnTimer();
}

void ParameterAttachmentPoller::updateOwnTimer()
{
    if (registered > 0 && drivers == 0)
    {
        // Starting a running timer again would restart its countdown and put off the next tick.
        if (! isTimerRunning())
            startTimerHz (ticksPerSecond);
    }
    else
    {
        stopTimer();
    }
}

bool ParameterAttachmentPoller::deliverPendingChanges()
{
    bool delivered = false;
    // A delivery may build or destroy widgets, and with them other attachments: the list skips
    // those that left meanwhile.
    attachments.forEach ([&delivered] (PolledParameterAttachment& attachment)
    {
        // The call stands left of || so that it still runs once delivered is true.
        delivered = attachment.deliverPendingChange() || delivered;
    });
    return delivered;
}
