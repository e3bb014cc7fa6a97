// Compiled without the shared precompiled header: it needs JUCE's X11 declarations, which the
// other sources do without.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "toolkit/QueuedWindowInput.h"

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace
{
void deliverQueued()
{
#if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x11 = *juce::X11Symbols::getInstance();
    int queued = 0;
    {
        // QueuedAlready counts what Xlib holds without touching the socket.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = x11.xEventsQueued (display, QueuedAlready);
    }
    if (queued <= 0)
        return;

    // JUCE's own handler for the display's socket takes every queued event and delivers it.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11.xConnectionNumber (display));
#endif
}
} // namespace

QueuedWindowInput::QueuedWindowInput (juce::Component& shownBy) : attachment (&shownBy, [] { deliverQueued(); })
{
}
