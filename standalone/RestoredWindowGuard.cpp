/*
 * Undoes moves and resizes of a newly shown window until it has stayed put long enough. Listener
 * callbacks and a repeating timer both lead to check(), which puts the stored bounds back.
 * release() ends the watch for good, and the destructor calls it too.
 */
#include "standalone/RestoredWindowGuard.h"

RestoredWindowGuard::RestoredWindowGuard (juce::Component& w, std::function<void()> restore)
    : window (w), restoreSize (std::move (restore)), restored (w.getBounds()),
      started (juce::Time::getMillisecondCounter())
{
    window.addComponentListener (this);
    startTimer (checkIntervalMs);
}

RestoredWindowGuard::~RestoredWindowGuard() { release(); }

void RestoredWindowGuard::release()
{
    if (! guarding)
        return;
    guarding = false;
    stopTimer();
    window.removeComponentListener (this);
}

void RestoredWindowGuard::componentMovedOrResized (juce::Component&, bool, bool)
{
    if (! restoring)
        check();
}

void RestoredWindowGuard::timerCallback()
{
    ++quiet;
    check();
    if (guarding && (quiet >= quietChecks || juce::Time::getMillisecondCounter() - started >= (juce::uint32) longestMs))
        release();
}

void RestoredWindowGuard::check()
{
    if (! guarding || restoring)
        return;

    // A drag of the window or of the editor's corner is the user's: from then on the window is theirs.
    if (userIsActing())
    {
        release();
        return;
    }

    if (window.getBounds() == restored)
        return;

    // Each undo restarts the count of quiet checks. The limit ends a contest with a window manager
    // that insists: the 21st change is left as it is.
    quiet = 0;
    if (++restores > maxRestores)
    {
        release();
        return;
    }

    // Resizing reports back to componentMovedOrResized before these calls return; the flag keeps
    // that from starting another restore inside this one.
    const juce::ScopedValueSetter<bool> scope (restoring, true);
    if (window.getWidth() != restored.getWidth() || window.getHeight() != restored.getHeight())
        if (restoreSize)
            restoreSize();
    window.setBounds (restored);
}
