#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Holds a reopened window at the place and size it was restored to while a window manager takes
// it over. While a window manager reparents a new window into its frame, the place read back from
// the server can be the frame's first one at the screen's corner; a resize or move of ours that
// follows pushes that stale place (and a size fitted to it) to the real window, which then stays
// there and is stored on closing. Any move or resize that no pressed pointer made is undone until
// the window has kept its place for a while.
class RestoredWindowGuard : private juce::ComponentListener,
                            private juce::Timer
{
public:
    // `restoreSize` gives the content back its size (the window follows it); `window` must
    // outlive the guard.
    RestoredWindowGuard (juce::Component& window, std::function<void()> restoreSize);
    ~RestoredWindowGuard() override;

    // Whether the guard still watches the window.
    bool isGuarding() const noexcept { return guarding; }

    // The guard lets go once the window kept its place for this many checks in a row (counted in
    // turns of the message loop, not in time, so a loaded machine that handles the window
    // manager's events late still has them checked), or after the longest watch.
    static constexpr int checkIntervalMs = 100;
    static constexpr int quietChecks = 15;
    static constexpr int longestMs = 15000;
    static constexpr int maxRestores = 20;

    // What counts as the user moving or resizing the window (a pressed button); replaceable in tests.
    std::function<bool()> userIsActing = [] { return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); };

    // Checks the window against the restored bounds now (the listener and timer call this).
    void check();

    // Stops watching.
    void release();

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void timerCallback() override;

    juce::Component& window;
    std::function<void()> restoreSize;
    const juce::Rectangle<int> restored;
    int quiet = 0;
    const juce::uint32 started = 0;
    int restores = 0;
    bool guarding = true;
    bool restoring = false;
};
