#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ModeUtils.h"
#include "core/ScopedTimer.h"
#include "toolkit/ClockListener.h"
#include "toolkit/ModUX.h"
#include "toolkit/ModeChangeListener.h"
#include "toolkit/MyAssets.h"
#include "toolkit/ParameterAttachmentPoller.h"
#include "toolkit/RegistrationList.h"
#include "toolkit/RepaintCondition.h"
#include "toolkit/ThemeChangeListener.h"

#include <functional>
#include <optional>

class Parameters;

// The context of one view, handed by reference to every widget, popup and overlay the view
// builds: the clock that repaints animated components, the current profile and theme with their
// listeners, the modulation drag-and-drop coordinator, the asset catalogue and the interface
// font.
//
// The clock is the one message-thread timer of a window: it repaints the registered components
// that are on show and have changed, ticks the clock listeners (hover help, wheel touches) and
// hands over parameter changes from other threads (ParameterAttachmentPoller). It runs at 60 Hz
// while anything the user moves animates, at 30 Hz while only what follows playback moves (the
// waveform displays, the playhead), and slows to 10 Hz when nothing does. A second view of the same window
// follows the first one's clock instead of running its own (followClockOf).
//
// The lists hold pointers the context does not own, in registration order, duplicates
// allowed; a remove erases every occurrence, so nothing is repainted or told after it left.
// Every registrant unregisters in its destructor: a view declares its context before all of
// its widgets. Message thread only.
class ViewGlob : private juce::Timer
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "viewGlob" };
    RegistrationList<juce::Component> themeChangeRepaintingComponents;
    RegistrationList<ThemeChangeListener> themeChangeListeners;
    RegistrationList<juce::Component> repaintingComponents;
    RegistrationList<ClockListener> clockListeners;

public:
    ModUX modUX;
    // Read directly by widgets; set through setCurrentMode.
    Mode currentMode = FLANGE_WARP;

private:
    RegistrationList<ModeChangeListener> modeChangeListeners;

public:
    // Answers in currentTheme, whatever it is at the moment of the call.
    MyAssets assets { currentTheme };
    // Read directly by widgets; set through setCurrentTheme.
    MyAssets::Theme currentTheme = MyAssets::Theme::Dark;

    enum class FontStyle : int
    {
        Semibold = 0,
        Medium = 1
    };

    explicit ViewGlob (Parameters& parameters);
    ~ViewGlob() override;

    static constexpr int animatingTicksPerSecond = 60;
    static constexpr int playbackTicksPerSecond = 30;
    static constexpr int idleTicksPerSecond = 10;

    // Repainted by the clock while on show (isOnShow), and nothing else is: on every tick, or,
    // for a component that is a RepaintCondition, on the ticks where it says it changed.
    void addRepaintingComponent (juce::Component* component);
    void removeRepaintingComponent (juce::Component* component);

    // Told on every tick, shown or not.
    void addClockListener (ClockListener* listener);
    void removeClockListener (ClockListener* listener);

    // From now on the clock of `leader` (another view of the same window) ticks this context's
    // components and listeners, and this one's own timer stops; it runs again if the leader goes
    // first.
    void followClockOf (ViewGlob& leader);

    // One tick, as the timer runs it; then the pace of the following ones is set.
    void tick();
    // Asks for the animating pace at once: something is about to move (a press, a wheel step)
    // and the next tick must not wait for the idle pace.
    void wakeClock();
    // Ticks per second of this context's own timer; 0 while it follows another clock.
    int getTicksPerSecond() const noexcept { return leader != nullptr ? 0 : ticksPerSecond; }

    // The component and all its parents are visible, and its window, when it has one, is not
    // minimised: what the clock may repaint.
    static bool isOnShow (const juce::Component& component);
    // The same, asking `isMinimised` about the component's window.
    static bool isOnShow (const juce::Component& component, const std::function<bool (juce::ComponentPeer&)>& isMinimised);

    void addThemeChangeRepaintingComponent (juce::Component* component);
    void removeThemeChangeRepaintingComponent (juce::Component* component);

    void addThemeChangeListener (ThemeChangeListener* listener);
    void removeThemeChangeListener (ThemeChangeListener* listener);

    void addModeChangeListener (ModeChangeListener* listener);
    void removeModeChangeListener (ModeChangeListener* listener);

    // Stores the mode and tells every mode listener, also when the mode did not change.
    void setCurrentMode (Mode mode);
    // Stores the theme, repaints the theme's repaint list, then tells the theme listeners; also
    // when the theme did not change.
    void setCurrentTheme (MyAssets::Theme theme);

    // The interface font at a design height: Inter Medium at `height` for FontStyle::Medium,
    // Inter SemiBold at 1.05 x `height` for every other style. The faces are made once per
    // process and shared by every view. A height that is not a number gives the smallest font.
    static juce::Font getFont (float height, FontStyle style);

    // A typeface made from font file data, or null when the data is not a font the platform's
    // loader can take: the loader dereferences a null face on data it cannot parse.
    static juce::Typeface::Ptr loadTypeface (const void* data, size_t numBytes);

    // getFont's rule over a given face. Without a face: the platform's default font at the same
    // height, bold for Semibold and plain for Medium.
    static juce::Font fontFromTypeface (const juce::Typeface::Ptr& face, float height, FontStyle style);

private:
    // What moved on a tick, in order of the pace it asks for.
    enum class Motion
    {
        none,
        playback,
        live
    };

    void timerCallback() override;
    // Repaints and ticks this context's own registrants; says what of them moved.
    Motion tickRegistrants();
    void runAt (int rate);

    juce::SharedResourcePointer<ParameterAttachmentPoller> poller;
    RegistrationList<ViewGlob> followers;
    ViewGlob* leader = nullptr;
    int ticksPerSecond = 0;

    JUCE_DECLARE_NON_COPYABLE (ViewGlob)
};
