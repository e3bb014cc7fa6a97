#pragma once

#include "core/ModeUtils.h"

// Told by its view context whenever the view's profile is set, also when it did not change.
class ModeChangeListener
{
public:
    virtual ~ModeChangeListener() = default;
    virtual void onModeChange (Mode newMode) = 0;
};
