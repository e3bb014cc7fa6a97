/*
 * Runs a view's clock and serves its theme, mode and fonts. The timer calls tick(), which delivers
 * pending parameter changes, ticks the registrants of this context and its followers, and picks
 * the next rate from the strongest motion found. A context that follows another runs no timer: its
 * tick() and wakeClock() pass to the leader, and runAt() does nothing. Fonts come from embedded
 * data that is checked before the platform's loader sees it, then kept in one static pair.
 */
#include "toolkit/ViewGlob.h"

#include "BinaryData.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>

namespace
{
// sfnt containers: CFF outlines ("OTTO"), TrueType outlines (1.0 or Apple's "true").
bool hasFontFileSignature (const void* data, size_t numBytes)
{
    constexpr size_t sfntHeaderBytes = 12;

    if (data == nullptr || numBytes < sfntHeaderBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Read as big-endian, so the bytes of "OTTO" give 0x4f54544f. The casts to unsigned come
    // before the shifts because a first byte above 0x7f would not fit a signed int.
    const auto tag = (juce::uint32) bytes[0] << 24 | (juce::uint32) bytes[1] << 16
                     | (juce::uint32) bytes[2] << 8 | (juce::uint32) bytes[3];

    return tag == 0x4f54544fu || tag == 0x00010000u || tag == 0x74727565u;
}

// The platform loader takes the first face and its first character map without checking
// either, so both must exist before the data goes anywhere near it.
bool freeTypeOpensFirstFace (const void* data, size_t numBytes)
{
    // FreeType takes the length as a signed FT_Long, which is 32 bits wide on some platforms; a
    // larger size would be mangled by the cast below.
    if (numBytes > (size_t) std::numeric_limits<FT_Long>::max())
        return false;

    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    bool usable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) numBytes, 0, &face) == 0
                  && face != nullptr;

    if (usable)
        usable = face->num_charmaps > 0 && face->charmaps != nullptr && face->charmaps[0] != nullptr;

    // The face goes before the library that made it, on success as well as failure: only the
    // verdict leaves this function.
    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return usable;
}

// Either pointer may be null, when loadTypeface() turned the data down; fontFromTypeface() then
// falls back to the platform's font.
struct InterfaceTypefaces
{
    juce::Typeface::Ptr medium;
    juce::Typeface::Ptr semibold;
};

const InterfaceTypefaces& interfaceTypefaces()
{
    static const InterfaceTypefaces typefaces {
        ViewGlob::loadTypeface (VortelleData::Inter_Medium_otf, (size_t) VortelleData::Inter_Medium_otfSize),
        ViewGlob::loadTypeface (VortelleData::Inter_SemiBold_otf, (size_t) VortelleData::Inter_SemiBold_otfSize)
    };
    return typefaces;
}
} // namespace

ViewGlob::ViewGlob (Parameters& parameters) : modUX (parameters)
{
    // Balanced by removeDriver() in the destructor; the poller is one object shared by the
    // contexts.
    poller->addDriver();
    runAt (animatingTicksPerSecond);
    constructionTimer.reset();
}

ViewGlob::~ViewGlob()
{
    stopTimer();

    if (leader != nullptr)
        leader->followers.removeAll (this);

    followers.forEach ([] (ViewGlob& follower)
    {
        // The pointer must be cleared before runAt(), which returns at once while a leader is set;
        // the follower would otherwise be left without a clock.
        follower.leader = nullptr;
        follower.runAt (animatingTicksPerSecond);
    });

    poller->removeDriver();
}

void ViewGlob::followClockOf (ViewGlob& newLeader)
{
    // A chain would tick some contexts twice, and a loop none: followers follow a leader only.
    if (&newLeader == this || newLeader.leader != nullptr || ! followers.isEmpty() || leader != nullptr)
    {
        // A refused call leaves the existing links as they were. Following a second time is
        // refused too, even with the same leader.
        jassertfalse;
        return;
    }

    leader = &newLeader;
    newLeader.followers.add (this);
    stopTimer();
    // The leader may be idling at 10 Hz; waking it lets the newcomer's registrants be ticked soon,
    // and that tick then sets the pace again.
    newLeader.wakeClock();
}

void ViewGlob::runAt (int rate)
{
    if (leader != nullptr)
        return;

    // Starting a JUCE timer again restarts its interval, so one already running at this rate is
    // left alone. Otherwise a quick run of wakeClock() calls could keep putting off the next tick.
    if (rate != ticksPerSecond || ! isTimerRunning())
    {
        ticksPerSecond = rate;
        startTimerHz (rate);
    }
}

void ViewGlob::wakeClock()
{
    if (leader != nullptr)
        return leader->wakeClock();

    runAt (animatingTicksPerSecond);
}

bool ViewGlob::isOnShow (const juce::Component& component)
{
    return isOnShow (component, [] (juce::ComponentPeer& peer) { return peer.isMinimised(); });
}

bool ViewGlob::isOnShow (const juce::Component& component, const std::function<bool (juce::ComponentPeer&)>& isMinimised)
{
    const juce::Component* c = &component;

    for (;;)
    {
        if (! c->isVisible())
            return false;

        auto* parent = c->getParentComponent();
        if (parent == nullptr)
            break;
        c = parent;
    }

    // Here c is the topmost parent, the one that can hold the window. Without a window nothing can
    // be minimised, so visibility alone decides.
    auto* peer = c->getPeer();
    return peer == nullptr || ! isMinimised (*peer);
}

void ViewGlob::addClockListener (ClockListener* listener)
{
    clockListeners.add (listener);
}

void ViewGlob::removeClockListener (ClockListener* listener)
{
    clockListeners.removeAll (listener);
}

void ViewGlob::addRepaintingComponent (juce::Component* component)
{
    repaintingComponents.add (component);
}

void ViewGlob::removeRepaintingComponent (juce::Component* component)
{
    // Every occurrence: a component registered twice must not be repainted after its deletion.
    repaintingComponents.removeAll (component);
}

void ViewGlob::addThemeChangeRepaintingComponent (juce::Component* component)
{
    themeChangeRepaintingComponents.add (component);
}

void ViewGlob::removeThemeChangeRepaintingComponent (juce::Component* component)
{
    themeChangeRepaintingComponents.removeAll (component);
}

void ViewGlob::addThemeChangeListener (ThemeChangeListener* listener)
{
    themeChangeListeners.add (listener);
}

void ViewGlob::removeThemeChangeListener (ThemeChangeListener* listener)
{
    themeChangeListeners.removeAll (listener);
}

void ViewGlob::addModeChangeListener (ModeChangeListener* listener)
{
    modeChangeListeners.add (listener);
}

void ViewGlob::removeModeChangeListener (ModeChangeListener* listener)
{
    modeChangeListeners.removeAll (listener);
}

void ViewGlob::setCurrentMode (Mode mode)
{
    currentMode = mode;
    modeChangeListeners.forEach ([mode] (ModeChangeListener& listener) { listener.onModeChange (mode); });
}

void ViewGlob::setCurrentTheme (MyAssets::Theme theme)
{
    // Stored before anyone is told, so that a listener reading currentTheme, or the assets built
    // on it, gets the new theme.
    currentTheme = theme;
    themeChangeRepaintingComponents.forEach ([] (juce::Component& component) { component.repaint(); });
    themeChangeListeners.forEach ([] (ThemeChangeListener& listener) { listener.onThemeChange(); });
}

void ViewGlob::timerCallback()
{
    tick();
}

void ViewGlob::tick()
{
    // Ticking a follower runs the leader's whole tick, which reaches this context through the
    // followers list. A leader never follows, so the call is passed on just once.
    if (leader != nullptr)
        return leader->tick();

    auto motion = poller->deliverPendingChanges() ? Motion::live : Motion::none;
    // Motion is ordered by pace, so jmax keeps the fastest request: playback here and live in a
    // follower gives live, and 60 Hz.
    motion = juce::jmax (motion, tickRegistrants());
    followers.forEach ([&motion] (ViewGlob& follower) { motion = juce::jmax (motion, follower.tickRegistrants()); });

    runAt (motion == Motion::live ? animatingTicksPerSecond
                                  : motion == Motion::playback ? playbackTicksPerSecond : idleTicksPerSecond);
}

ViewGlob::Motion ViewGlob::tickRegistrants()
{
    auto motion = Motion::none;
    // Whether a window is minimised is a round trip to the display server: asked once a tick.
    std::vector<std::pair<juce::ComponentPeer*, bool>> minimised;
    // Remembers the answer per window for this call only: twenty visible components in one window
    // cost one isMinimised() call, and the next tick asks anew.
    const auto shows = [&minimised] (const juce::Component& component)
    {
        return isOnShow (component, [&minimised] (juce::ComponentPeer& peer)
        {
            for (const auto& [known, isMinimised] : minimised)
                if (known == &peer)
                    return isMinimised;
            minimised.emplace_back (&peer, peer.isMinimised());
            return minimised.back().second;
        });
    };

    repaintingComponents.forEach ([&motion, &shows] (juce::Component& component)
    {
        // Skipped before its condition is asked, so a hidden component neither repaints nor holds
        // the clock at a fast pace.
        if (! shows (component))
            return;

        // A component that is no RepaintCondition gives null here: it repaints on each tick while
        // on show and counts as live, which keeps the clock at 60 Hz.
        auto* condition = dynamic_cast<RepaintCondition*> (&component);
        if (condition == nullptr || condition->needsRepaint())
        {
            component.repaint();
            const bool followsPlayback = condition != nullptr && condition->changeFollowsPlayback();
            motion = juce::jmax (motion, followsPlayback ? Motion::playback : Motion::live);
        }
    });

    clockListeners.forEach ([&motion] (ClockListener& listener)
    {
        // There is no early exit once motion is live, because the remaining listeners still need
        // their tick.
        if (listener.clockTicked())
            motion = Motion::live;
    });
    return motion;
}

juce::Typeface::Ptr ViewGlob::loadTypeface (const void* data, size_t numBytes)
{
    // The signature test comes first because it also rejects null and short data before FreeType
    // is given the pointer.
    if (! hasFontFileSignature (data, numBytes) || ! freeTypeOpensFirstFace (data, numBytes))
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, numBytes);
}

juce::Font ViewGlob::fontFromTypeface (const juce::Typeface::Ptr& face, float height, FontStyle style)
{
    const bool medium = style == FontStyle::Medium;
    // The font clamps to its smallest height below that; a NaN would pass through the clamp.
    auto fontHeight = std::isnan (height) ? 0.0f : height;

    // A height of 20 becomes 21. Scaling before the face is chosen gives the fallback font the
    // same height.
    if (! medium)
        fontHeight *= 1.05f;

    if (face != nullptr)
        return juce::Font (face).withHeight (fontHeight);

    return juce::Font (fontHeight, medium ? juce::Font::plain : juce::Font::bold);
}

juce::Font ViewGlob::getFont (float height, FontStyle style)
{
    const auto& typefaces = interfaceTypefaces();
    return fontFromTypeface (style == FontStyle::Medium ? typefaces.medium : typefaces.semibold, height, style);
}
