#pragma once

#include "core/ScopedTimer.h"
#include "toolkit/DrawableToggle.h"

#include <optional>

class ViewGlob;

// A control whose bound model can be locked against randomisation. It carries its own lock
// button, which the view adds, places and shows over the control while the lock overlay is on;
// the lock flag itself lives in the model, behind getLockState and setLockState. An implementer
// calls lockToggle.setState (getLockState()) at the end of its constructor.
class LockableComponent
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "lockable component parent class" };

public:
    explicit LockableComponent (ViewGlob& viewGlob);
    virtual ~LockableComponent();

    virtual bool getLockState() = 0;
    virtual void setLockState (bool locked) = 0;

    // Keeps the control out of the view's lock overlay.
    bool lockOverlayExcluded = false;
    // On: locked. A click writes the model through setLockState; never explained by hover help.
    DrawableToggle lockToggle;

private:
    JUCE_DECLARE_NON_COPYABLE (LockableComponent)
};
