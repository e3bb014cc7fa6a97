#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "tests/ui/harness/HarnessContext.h"
#include "engine/Formula.h"
#include "tests/ui/harness/HarnessProbe.h"
#include "views/GraphPresetBrowserPopup.h"
#include "views/TimeWarpManagementIcons.h"

// The graph toolbar and its shape popup on the running processor, placed as in the basic view
// (the toolbar strip above the left column, the popup over that column), with a plain picture
// of the time-warp curve on the right so that a screenshot shows what the buttons did. The
// save button opens the processor's shape saver. Probes: "curve" (the time-warp graph's JSON on
// one line), "popup" ("open", "closing" or "closed").
class GraphToolsPanel : public juce::Component, public HarnessProbe, private juce::Timer
{
public:
    static constexpr int designWidth = 3728;
    static constexpr int designHeight = 2400;
    static inline const juce::Rectangle<int> toolbarArea { 0, 0, 3728, 196 };
    static inline const juce::Rectangle<int> popupArea { 0, 192, 1863, 2182 };
    static inline const juce::Rectangle<int> curveArea { 2100, 420, 1400, 1400 };

    explicit GraphToolsPanel (HarnessContext&);
    ~GraphToolsPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    std::optional<juce::String> probe (const juce::String& key, const juce::String& arguments) override;

private:
    void timerCallback() override;

    HarnessContext& context;
    TimeWarpManagementIcons toolbar;
    GraphPresetBrowserPopup popup;
    Formula::PointsSnapshot shownCurve;

    JUCE_DECLARE_NON_COPYABLE (GraphToolsPanel)
};
