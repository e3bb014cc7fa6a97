#pragma once

// Work its view's clock does on every tick (message thread): following the pointer, ending a
// wheel touch. The answer sets the clock's pace: true while it animates and wants the next tick
// soon, false when a slow tick will do.
class ClockListener
{
public:
    virtual ~ClockListener() = default;
    virtual bool clockTicked() = 0;
};
