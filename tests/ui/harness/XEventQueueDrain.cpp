#include "tests/ui/harness/XEventQueueDrain.h"

#include <vector>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <cstddef>
#include <sys/socket.h>
#include <sys/un.h>

namespace
{
// The display connection is the one registered descriptor with a named peer; the message
// queue's own descriptor is half of an unnamed socket pair.
bool isDisplayConnection (int fd)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof (peer);
    if (getpeername (fd, reinterpret_cast<sockaddr*> (&peer), &length) != 0)
        return false;
    return peer.ss_family != AF_UNIX || length > (socklen_t) offsetof (sockaddr_un, sun_path);
}
} // namespace

XEventQueueDrain::XEventQueueDrain()
{
    startTimer (20);
}

XEventQueueDrain::~XEventQueueDrain() = default;

void XEventQueueDrain::timerCallback()
{
    // The display's callback returns at once when Xlib holds nothing.
    for (const int fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        if (isDisplayConnection (fd))
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}
