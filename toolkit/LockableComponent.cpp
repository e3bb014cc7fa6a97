/*
 * Gives the lock button its two icons and routes its clicks to setLockState, which the derived
 * class implements.
 */
#include "toolkit/LockableComponent.h"

#include "toolkit/ViewGlob.h"

LockableComponent::LockableComponent (ViewGlob& viewGlob)
    : lockToggle (viewGlob.assets.colorLocked(), viewGlob.assets.colorUnlocked())
{
    lockToggle.eduTooltipHidden = true;
    lockToggle.onToggle = [this] (bool locked) { setLockState (locked); };
    constructionTimer.reset();
}

LockableComponent::~LockableComponent() = default;
