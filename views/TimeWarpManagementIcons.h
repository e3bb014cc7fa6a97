#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/DrawableToggle.h"
#include "toolkit/ModeChangeListener.h"
#include "toolkit/MyAssets.h"
#include "toolkit/MyDrawableButton.h"
#include "toolkit/MyPopupCreator.h"
#include "toolkit/PolledParameterAttachment.h"
#include "views/DividerLine.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class GranularEffectAudioProcessor;
class TempPresetBrowserModel;
class ViewGlob;

// The icon row under the time-warp graph: browse shapes (opens and closes the shape popup), save
// the graph as a shape, the step-drawing switch, reset to the initial shape, and a random
// stepped or curved graph, separated by thin dividers. While the popup is open a dark tab sits
// behind the browse icon, which is drawn in the profile's colour. Message thread only.
class TimeWarpManagementIcons : public MyPopupCreator, public ModeChangeListener
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "time warp management icons" };

public:
    TimeWarpManagementIcons (TempPresetBrowserModel& shapeCatalogue, GranularEffectAudioProcessor& processor,
                             ViewGlob& viewGlob, std::function<void()> onSave);
    ~TimeWarpManagementIcons() override;

    // setPopupComponent takes the popup the browse button opens and closes (not owned); a click
    // outside the open popup closes it through the popup's close request. togglePopup opens
    // it, or closes it on the next turn of the message loop, and is ignored while a close is
    // pending; without a popup it only flips the open flag (and the tab).

    void paint (juce::Graphics& g) override;
    void resized() override;
    void onModeChange (Mode newMode) override;

    juce::Colour getBrowseIconColour() const noexcept { return browseIconColour; }

    // The folder and entry the reset button loads.
    static constexpr const char* initFolder = "Basic";
    static constexpr const char* initShape = "-- Init --";

    static constexpr int rowHeight = 88;
    static constexpr int rowMargin = 100;
    static constexpr int dividerWidth = 8;

private:
    TempPresetBrowserModel& shapeCatalogue;
    GranularEffectAudioProcessor& processor;
    ViewGlob& viewGlob;
    juce::Colour browseIconColour { MyAssets::iconColour };

public:
    MyDrawableButton browseButton;
    MyDrawableButton saveButton;
    DrawableToggle stepEditorToggle;

private:
    // The step switch follows "StepEditorToggle" through the shared poller: the parameter may be
    // changed by an undo or a state restore on another thread.
    PolledParameterAttachment stepEditorAttachment;

public:
    MyDrawableButton initButton;
    MyDrawableButton steppyButton;
    MyDrawableButton curvyButton;

    std::vector<juce::Component*> icons;
    const std::vector<int> iconWidths { 150, 84, 84, 88, 161, 180 };
    const std::vector<int> slotWidths { 318, 244, 244, 244, 321, 321 };
    std::vector<std::unique_ptr<DividerLine>> dividers;

private:
    std::function<void()> onSave;

    void popupOpened() override;
    void popupClosed() override;
    // The browse icon's drawn colour becomes `colour`.
    void recolourBrowseIcon (juce::Colour colour);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeWarpManagementIcons)
};
