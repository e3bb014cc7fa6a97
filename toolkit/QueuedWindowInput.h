#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Delivers window-system input that has already been read but is still waiting, once per display
// refresh of the window that shows a component.
//
// JUCE 7.0.5 on X11 reads input when the display connection's socket turns readable. Its paint
// path also reads that socket (to collect its own shared-memory completions) and takes only those
// out, leaving a click it read along with them queued inside Xlib; with the socket drained, the
// click waits until the next event arrives, such as the pointer moving again. The window's own
// refresh clock runs whether anything paints or not, so the look costs one counter read per
// refresh and adds no wake-up. Message thread only; it does nothing off X11.
class QueuedWindowInput
{
public:
    explicit QueuedWindowInput (juce::Component& shownBy);

private:
    juce::VBlankAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE (QueuedWindowInput)
};
