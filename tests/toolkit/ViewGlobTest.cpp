/*
 * Exercises ViewGlob, which holds the mode, theme, asset colours, listener lists and repaint clock
 * shared by a set of views. Probes append to one log in the fixture, so comparing a single vector
 * checks who was told, in what order and with what. The clock tests mostly call tick() themselves,
 * count repaints and read the resulting pace; pumpUntil is used where the real timer has to fire.
 * The fixture's context outlives the probes a test keeps on its stack, so the clock tests
 * unregister theirs before returning.
 */
#include <gtest/gtest.h>

#include "tests/toolkit/RepaintProbe.h"

#include "core/Parameters.h"
#include "toolkit/ViewGlob.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
using Theme = MyAssets::Theme;
using Log = std::vector<std::string>;

// Logs its name and the mode's integer value, so the expected strings below depend on the
// numbering of the Mode enum. The entry is written before `then` runs, which lets a test change
// the listener list from inside a notification and still see who was told first.
struct ModeProbe : ModeChangeListener
{
    ModeProbe (std::string n, Log& l) : name (std::move (n)), log (l) {}

    void onModeChange (Mode mode) override
    {
        log.push_back (name + ":" + std::to_string ((int) mode));
        // Calling an empty std::function throws, so the hook runs only when a test has set one.
        if (then)
            then();
    }

    std::string name;
    Log& log;
    std::function<void()> then;
};

struct ThemeProbe : ThemeChangeListener
{
    ThemeProbe (std::string n, Log& l, ViewGlob& v) : name (std::move (n)), log (l), view (v) {}

    // Records what the context's assets answer at the moment of the notification.
    void onThemeChange() override
    {
        // Only the exact light colour is logged as "light"; any other answer becomes "dark".
        log.push_back (name + ":" + (view.assets.sliderText() == juce::Colour (44, 44, 44) ? "light" : "dark"));
        if (then)
            then();
    }

    std::string name;
    Log& log;
    ViewGlob& view;
    std::function<void()> then;
};

struct ViewGlobContext : ::testing::Test
{
    // Pumps the message loop until the condition holds or five seconds pass.
    static bool pumpUntil (const std::function<bool()>& condition)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        // The condition is tested before each wait, so one that already holds returns without
        // dispatching any message. Each pass dispatches for 10 ms, which is when timers can fire.
        while (! condition() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // Asked once more because the loop also ends on the deadline; the condition must therefore
        // bear being called repeatedly.
        return condition();
    }

    // Declaration order matters: the parameters are built from timeInfo and the view from the
    // parameters, and they are destroyed in reverse.
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    ViewGlob view { parameters };
    Log log;
};
} // namespace

TEST_F (ViewGlobContext, StartsAtTheFirstProfileInTheDarkTheme)
{
    EXPECT_EQ (view.currentMode, FLANGE_WARP);
    EXPECT_EQ (view.currentTheme, Theme::Dark);
    EXPECT_EQ (view.assets.sliderText(), juce::Colour (218, 218, 218));
}

TEST_F (ViewGlobContext, ModeListenersAreToldInRegistrationOrderEveryTimeAModeIsSet)
{
    ModeProbe a ("a", log), b ("b", log);
    view.addModeChangeListener (&a);
    view.addModeChangeListener (&b);
    // A second registration is kept as a separate entry, so `a` is told twice in each round, once
    // before and once after `b`.
    view.addModeChangeListener (&a);

    view.setCurrentMode (CLEAN_WARP);
    // Setting the mode it already has still tells everyone: two calls with three entries each give
    // six log lines.
    view.setCurrentMode (CLEAN_WARP);

    EXPECT_EQ (view.currentMode, CLEAN_WARP);
    EXPECT_EQ (log, (Log { "a:1", "b:1", "a:1", "a:1", "b:1", "a:1" }));
}

TEST_F (ViewGlobContext, ThemeChangeRepaintsItsListThenTellsListenersWhoSeeTheNewTheme)
{
    // These probes write to the same log as the listeners, which is what makes the order of
    // repaints against notifications visible.
    RepaintProbe p1 ([this] { log.push_back ("p1"); }), p2 ([this] { log.push_back ("p2"); });
    ThemeProbe l1 ("l1", log, view), l2 ("l2", log, view);
    view.addThemeChangeRepaintingComponent (&p1);
    view.addThemeChangeRepaintingComponent (&p2);
    view.addThemeChangeRepaintingComponent (&p1);
    view.addThemeChangeListener (&l1);
    view.addThemeChangeListener (&l2);

    view.setCurrentTheme (Theme::Light);
    EXPECT_EQ (log, (Log { "p1", "p2", "p1", "l1:light", "l2:light" }));

    log.clear();
    // The same theme again repeats the whole round, as with modes; nothing is skipped for being
    // unchanged.
    view.setCurrentTheme (Theme::Light);
    EXPECT_EQ (log, (Log { "p1", "p2", "p1", "l1:light", "l2:light" }));

    log.clear();
    // A number cast to a theme still runs every repaint and notification, and the assets then
    // answer something other than the light colour.
    view.setCurrentTheme (static_cast<Theme> (7));
    EXPECT_EQ (log, (Log { "p1", "p2", "p1", "l1:dark", "l2:dark" }));
}

TEST_F (ViewGlobContext, ARemoveErasesEveryOccurrenceAndLeavesTheOthers)
{
    ModeProbe ma ("ma", log), mb ("mb", log), neverAdded ("never", log);
    ThemeProbe ta ("ta", log, view), tb ("tb", log, view), neverAddedListener ("never", log, view);
    RepaintProbe pa ([this] { log.push_back ("pa"); }), pb ([this] { log.push_back ("pb"); }), neverAddedComponent;

    // The probe to be removed sits on both sides of the one that stays, so a removal that stopped
    // at the first match would leave a trailing entry and show up in the log.
    for (auto* m : { &ma, &mb, &ma })
        view.addModeChangeListener (m);
    for (auto* t : { &ta, &tb, &ta })
        view.addThemeChangeListener (t);
    for (auto* p : { &pa, &pb, &pa })
        view.addThemeChangeRepaintingComponent (p);

    view.removeModeChangeListener (&ma);
    view.removeThemeChangeListener (&ta);
    view.removeThemeChangeRepaintingComponent (&pa);
    // Removing something that was never registered must change nothing, in each of the four lists.
    view.removeModeChangeListener (&neverAdded);
    view.removeThemeChangeListener (&neverAddedListener);
    view.removeThemeChangeRepaintingComponent (&neverAddedComponent);
    view.removeRepaintingComponent (&neverAddedComponent);

    view.setCurrentMode (LO_FIZZLY);
    view.setCurrentTheme (Theme::Light);

    EXPECT_EQ (log, (Log { "mb:5", "pb", "tb:light" }));
}

TEST_F (ViewGlobContext, AListenerRemovedWhileListenersAreToldIsNotToldAnyMore)
{
    ModeProbe first ("first", log), second ("second", log), third ("third", log);
    // `second` is erased before its turn, while the list is being walked. `third` moves up one
    // place and must still be reached, so the walk can't rely on positions or iterators taken
    // before the callback.
    first.then = [&] { view.removeModeChangeListener (&second); };
    third.then = [&] { view.removeModeChangeListener (&third); };

    for (auto* m : { &first, &second, &third })
        view.addModeChangeListener (m);

    view.setCurrentMode (FAUXCODER);
    // In this round `first` removes `second` again, now absent, and `third` is gone by its own
    // hand, which leaves one more "first:3".
    view.setCurrentMode (FAUXCODER);

    EXPECT_EQ (log, (Log { "first:3", "third:3", "first:3" }));
}

TEST_F (ViewGlobContext, TheTimerRepaintsRegisteredComponentsOnly)
{
    RepaintProbe animated, addedTwiceRemovedOnce, themeOnly;
    view.addRepaintingComponent (&animated);
    view.addRepaintingComponent (&addedTwiceRemovedOnce);
    view.addRepaintingComponent (&addedTwiceRemovedOnce);
    // One removal undoes both registrations, so this probe should count no repaint at all.
    view.removeRepaintingComponent (&addedTwiceRemovedOnce);
    view.addThemeChangeRepaintingComponent (&themeOnly);

    // Three repaints of the animated probe show that the timer has run several times, which gives
    // the zero counts below their meaning.
    ASSERT_TRUE (pumpUntil ([&] { return animated.repaints >= 3; }));
    EXPECT_EQ (addedTwiceRemovedOnce.repaints, 0);
    EXPECT_EQ (themeOnly.repaints, 0);

    view.removeRepaintingComponent (&animated);
    view.removeThemeChangeRepaintingComponent (&themeOnly);
}

namespace
{
// A registered component that says whether it changed since its last paint.
struct ConditionalProbe : RepaintProbe, RepaintCondition
{
    bool changed = false, followsPlayback = false;
    bool needsRepaint() override { return changed; }
    bool changeFollowsPlayback() override { return followsPlayback; }
};

// The value returned from clockTicked tells the clock whether this listener is animating, which
// affects the pace chosen by that tick.
struct TickProbe : ClockListener
{
    bool animating = false;
    int ticks = 0;
    bool clockTicked() override
    {
        ++ticks;
        return animating;
    }
};
} // namespace

TEST_F (ViewGlobContext, TheClockRepaintsWhatIsOnShowAndHasChangedAtThePaceOfWhatMoves)
{
    // Probes without a parent are never put on a desktop, so being on show rests here on the
    // visible flags of the component and its parents.
    juce::Component hiddenParent;
    hiddenParent.setVisible (false);

    struct Case
    {
        const char* name;
        bool hiddenItself, inHiddenParent, isConditional, changed, followsPlayback;
        bool repainted;
        int pace;
    };
    constexpr int live = ViewGlob::animatingTicksPerSecond, playback = ViewGlob::playbackTicksPerSecond,
                  idle = ViewGlob::idleTicksPerSecond;
    // A plain component counts as changed whenever it is shown, hence the live pace. Being hidden
    // overrides a change, and followsPlayback matters only once something has changed: the "shown,
    // unchanged" row sets it and still ends idle.
    const Case cases[] = {
        { "shown", false, false, false, false, false, true, live },
        { "hidden itself", true, false, false, false, false, false, idle },
        { "inside a hidden parent (a closed popup, the hidden view)", false, true, false, false, false, false, idle },
        { "shown and changed", false, false, true, true, false, true, live },
        { "shown and moved by playback", false, false, true, true, true, true, playback },
        { "shown, unchanged", false, false, true, false, true, false, idle },
        { "hidden, changed", true, false, true, true, false, false, idle },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ConditionalProbe conditional;
        RepaintProbe plain;
        // Both probes exist in each case but only one is registered; the cast gives the two arms a
        // common type.
        juce::Component& probe = c.isConditional ? static_cast<juce::Component&> (conditional) : plain;
        conditional.changed = c.changed;
        conditional.followsPlayback = c.followsPlayback;
        if (c.inHiddenParent)
            hiddenParent.addChildComponent (probe);
        probe.setVisible (! c.hiddenItself);
        // Cleared after the visibility and parent changes, so that only repaints asked for by the
        // tick are counted.
        conditional.repaints = plain.repaints = 0;

        view.addRepaintingComponent (&probe);
        view.tick();
        view.removeRepaintingComponent (&probe);
        hiddenParent.removeChildComponent (&probe);

        EXPECT_EQ ((c.isConditional ? conditional.repaints : plain.repaints) > 0, c.repainted);
        // The probe is already unregistered here: the pace stays as the last tick set it until
        // another tick decides anew.
        EXPECT_EQ (view.getTicksPerSecond(), c.pace);
    }

    // One component moved by the user's hand keeps the quick pace beside one moved by playback.
    {
        // The quickest pace wanted by any component wins, and it drops to the playback pace on the
        // first tick after `handled` is gone.
        ConditionalProbe playing, handled;
        playing.changed = playing.followsPlayback = true;
        handled.changed = true;
        view.addRepaintingComponent (&playing);
        view.addRepaintingComponent (&handled);
        view.tick();
        EXPECT_EQ (view.getTicksPerSecond(), live);
        view.removeRepaintingComponent (&handled);
        view.tick();
        EXPECT_EQ (view.getTicksPerSecond(), playback);
        view.removeRepaintingComponent (&playing);
    }

    TickProbe listener;
    view.addClockListener (&listener);
    for (bool animating : { true, false })
    {
        listener.animating = animating;
        view.tick();
        EXPECT_EQ (view.getTicksPerSecond(), animating ? ViewGlob::animatingTicksPerSecond : ViewGlob::idleTicksPerSecond);
    }
    // Exactly one call per tick(): no messages are dispatched in between, so the timer can't add
    // any.
    EXPECT_EQ (listener.ticks, 2);
    view.removeClockListener (&listener);
}

TEST_F (ViewGlobContext, AFollowerIsTickedByItsLeadersClockAndRunsItsOwnWhenTheLeaderGoes)
{
    RepaintProbe probe;
    TickProbe listener;
    ViewGlob follower { parameters };
    follower.addRepaintingComponent (&probe);
    follower.addClockListener (&listener);

    {
        // The leader lives in an inner scope because its destruction is the event under test.
        ViewGlob leader { parameters };
        follower.followClockOf (leader);
        EXPECT_EQ (follower.getTicksPerSecond(), 0) << "its own timer stops";

        probe.repaints = 0;
        leader.tick();
        EXPECT_EQ (probe.repaints, 1);
        EXPECT_EQ (listener.ticks, 1);
        // The listener reports no animation, so the quick pace comes from the follower's plain
        // component, which was repainted.
        EXPECT_EQ (leader.getTicksPerSecond(), ViewGlob::animatingTicksPerSecond) << "the follower's animation counts";
    }

    EXPECT_EQ (follower.getTicksPerSecond(), ViewGlob::animatingTicksPerSecond);
    // One tick was already counted under the leader, so at least two more must come from the
    // follower's own timer.
    ASSERT_TRUE (pumpUntil ([&] { return listener.ticks >= 3; }));
    follower.removeRepaintingComponent (&probe);
    follower.removeClockListener (&listener);
}

TEST_F (ViewGlobContext, TwoContextsKeepTheirOwnModeThemeAndListeners)
{
    ViewGlob other { parameters };
    ModeProbe mine ("mine", log), theirs ("theirs", log);
    ThemeProbe myThemeListener ("mine", log, view);
    view.addModeChangeListener (&mine);
    view.addThemeChangeListener (&myThemeListener);
    other.addModeChangeListener (&theirs);

    other.setCurrentMode (HARMO_NICER);
    other.setCurrentTheme (Theme::Light);

    EXPECT_EQ (view.currentMode, FLANGE_WARP);
    EXPECT_EQ (view.currentTheme, Theme::Dark);
    EXPECT_EQ (view.assets.sliderText(), juce::Colour (218, 218, 218));
    EXPECT_EQ (other.assets.sliderText(), juce::Colour (44, 44, 44));
    // Only the mode listener of `other` appears. Its theme change logs nothing, since the one
    // theme listener is registered with `view`.
    EXPECT_EQ (log, (Log { "theirs:6" }));
}
