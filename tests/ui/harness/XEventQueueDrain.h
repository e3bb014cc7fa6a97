#pragma once

#include <juce_events/juce_events.h>

// Hands the window system's queued input to the window every 20 ms.
//
// JUCE 7.0.5 reads X events when the display connection's socket turns readable, but its paint
// path also reads that socket (waiting for shared-memory completions) and takes only those
// events out, leaving a click queued inside Xlib with the socket drained. With the window
// repainting all the time, that click waited until the next X event arrived: a flow that clicks
// and then only waits saw nothing for its whole timeout. Message thread only.
class XEventQueueDrain : private juce::Timer
{
public:
    XEventQueueDrain();
    ~XEventQueueDrain() override;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE (XEventQueueDrain)
};
