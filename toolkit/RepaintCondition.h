#pragma once

// A component its view's clock repaints (ViewGlob::addRepaintingComponent) that knows whether
// anything it draws has changed since its last paint. The clock asks before repainting it; a
// registered component without this is repainted on every tick while it is on show.
class RepaintCondition
{
public:
    virtual ~RepaintCondition() = default;
    virtual bool needsRepaint() = 0;

    // Asked after needsRepaint said yes: whether what changed only follows the host's playback
    // (new samples, a moving playhead, a fading column) rather than the user's hand. Such
    // motion is drawn at the clock's playback pace; what it draws is measured in time, so it
    // moves and fades the same per second at either pace.
    virtual bool changeFollowsPlayback() { return false; }
};
