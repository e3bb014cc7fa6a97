/*
 * Reads the high-resolution tick counter at construction and destruction, and converts the
 * difference to seconds that go nowhere.
 */
#include "core/ScopedTimer.h"

ScopedTimer::ScopedTimer (juce::String timerLabel)
    : label (std::move (timerLabel)),
      startTicks (juce::Time::getHighResolutionTicks())
{
}

ScopedTimer::~ScopedTimer()
{
    if (stopped)
        return;

    [[maybe_unused]] const double seconds =
        juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    stopped = true;
}
