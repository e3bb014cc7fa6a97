#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/EduTooltipClient.h"
#include "toolkit/LockableComponent.h"
#include "toolkit/MessageThreadHop.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyLabel.h"
#include "toolkit/MyPopupCreator.h"

#include <optional>

class TempPresetBrowserModel;
class ViewGlob;

// The profile bar: the current profile's name in upper case between a previous and a next
// arrow; a press on the name opens the profile popup. Its lock is the profile catalogue's lock
// flag, which keeps randomisation from picking another profile. The popup opens at once and
// closes on the next turn of the message loop; toggles are ignored while a close is pending.
class SimplePresetView : public MyPopupCreator, public LockableComponent, public EduTooltipClient
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "simple preset view" };

public:
    SimplePresetView (TempPresetBrowserModel& profiles, ViewGlob& viewGlob);
    ~SimplePresetView() override;

    bool getLockState() override;
    void setLockState (bool locked) override;

    juce::String getEduTooltipTitle() override { return "Profile Browser"; }
    juce::String getEduTooltipDescription() override
    {
        return "Choose between effect profiles for different results from Vortelle's granular processing engine";
    }
    juce::String getEduTooltipNote() override { return {}; }

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    TempPresetBrowserModel& profiles;
    ViewGlob& viewGlob;

public:
    MyLabel nameLabel;
    MyDrawableButton leftButton;
    MyDrawableButton rightButton;

private:
    int loadCallbackId = -1;
    MessageThreadHop messageThread { *this };

    void showCurrentName();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimplePresetView)
};
