#include "tests/ui/harness/HarnessRegistry.h"

#include "tests/ui/harness/AdvancedPanel.h"
#include "tests/ui/harness/BarsPanel.h"
#include "tests/ui/harness/BrowserPanel.h"
#include "tests/ui/harness/ControlsPanel.h"
#include "tests/ui/harness/CornerPanel.h"
#include "tests/ui/harness/GraphPanel.h"
#include "tests/ui/harness/KnobsPanel.h"
#include "tests/ui/harness/ThemeTestPanel.h"
#include "views/BasicView.h"

// One line per component: name, design width and height, default window width, factory.
const std::vector<HarnessComponentEntry>& HarnessRegistry::entries()
{
    static const std::vector<HarnessComponentEntry> table {
        { "testpanel", 3728, 5060, 652, [] (HarnessContext& c) { return std::make_unique<ThemeTestPanel> (c); } },
        // The plug-in window's view alone, with a view context of its own (the editor's).
        { "basic", 3728, 5060, 652, [] (HarnessContext& c) { return std::make_unique<BasicView> (c.processor); } },
        // The modulation view, which the plug-in window builds but does not show.
        { "advanced", AdvancedView::designWidth, AdvancedView::designHeight, 652, [] (HarnessContext& c) { return std::make_unique<AdvancedPanel> (c); } },
        { "controls", 3728, 5060, 652, [] (HarnessContext& c) { return std::make_unique<ControlsPanel> (c); } },
        { "knobs", KnobsPanel::designWidth, KnobsPanel::designHeight, 652, [] (HarnessContext& c) { return std::make_unique<KnobsPanel> (c); } },
        // The time-warp graph band of the basic view, over the processor's curve and feeds.
        { "graph", GraphPanel::designWidth, GraphPanel::designHeight, 652, [] (HarnessContext& c) { return std::make_unique<GraphPanel> (c); } },
        { "bars", BarsPanel::designWidth, BarsPanel::designHeight, 932, [] (HarnessContext& c) { return std::make_unique<BarsPanel> (c); } },
        // One window pixel per unit: the corner works in screen pixels, as in the editor.
        { "corner", CornerPanel::designWidth, CornerPanel::designHeight, CornerPanel::designWidth,
          [] (HarnessContext& c) { return std::make_unique<CornerPanel> (c); } },
        // The preset browser panel in the editor's browser box, on the processor's library.
        { "browser", BrowserPanel::designWidth, BrowserPanel::designHeight, 840,
          [] (HarnessContext& c) { return std::make_unique<BrowserPanel> (c); } },
    };
    return table;
}

const HarnessComponentEntry* HarnessRegistry::find (const juce::String& name)
{
    for (auto& entry : entries())
        if (entry.name == name)
            return &entry;
    return nullptr;
}
