#pragma once

#include <juce_core/juce_core.h>

// Instrumentation point: measures how long the enclosing block takes. The measurement is
// taken when the block is left (also by an exception) and then dropped; nothing is reported.
class ScopedTimer
{
public:
    explicit ScopedTimer (juce::String timerLabel);
    ~ScopedTimer();

private:
    juce::String label;
    juce::int64 startTicks;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (ScopedTimer)
};
