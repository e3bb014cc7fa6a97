/*
 * Reads and writes the parameter's own atomic flag and keeps no copy, so controls on one parameter
 * always agree about its lock.
 */
#include "toolkit/ParameterLockAndHelp.h"

#include "core/MPF.h"

ParameterLockAndHelp::ParameterLockAndHelp (ViewGlob& viewGlob, MPF& parameter)
    : LockableComponent (viewGlob), lockedParameter (parameter)
{
}

bool ParameterLockAndHelp::getLockState()
{
    return lockedParameter.isLocked.load();
}

void ParameterLockAndHelp::setLockState (bool locked)
{
    lockedParameter.isLocked.store (locked);
}

juce::String ParameterLockAndHelp::getEduTooltipDescription()
{
    return lockedParameter.eduDescription;
}
