#pragma once

// A component its view's clock repaints (ViewGlob::addRepaintingComponent) that knows whether
// anything it draws has changed since its last paint. The clock asks before repainting it; a
// registered component without this is repainted on every tick while it is on show.
class RepaintCondition
{
public:
    virtual ~RepaintCondition() = default;
    virtual bool needsRepaint() = 0;
};
