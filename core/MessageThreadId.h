#pragma once

#include <juce_core/juce_core.h>

// The message thread, as the thread that built its holder: hold one as a member of an object
// made on the message thread. Asking whether a call comes from it compares thread ids without a
// lock, which JUCE's own message-thread test takes, so parameter callbacks on the audio thread
// may ask.
class MessageThreadId
{
public:
    bool isCurrent() const noexcept { return juce::Thread::getCurrentThreadId() == id; }

private:
    const juce::Thread::ThreadID id = juce::Thread::getCurrentThreadId();
};
