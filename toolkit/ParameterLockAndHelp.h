#pragma once

#include "toolkit/EduTooltipClient.h"
#include "toolkit/LockableComponent.h"

class MPF;
class ViewGlob;

// The lock and the hover help of a control bound to one parameter: the lock is the parameter's
// own flag, which randomisation reads, and the help describes the parameter. The title and the
// note stay the control's to give.
class ParameterLockAndHelp : public LockableComponent, public EduTooltipClient
{
public:
    ParameterLockAndHelp (ViewGlob& viewGlob, MPF& parameter);

    bool getLockState() override;
    void setLockState (bool locked) override;
    juce::String getEduTooltipDescription() override;

private:
    MPF& lockedParameter;
};
