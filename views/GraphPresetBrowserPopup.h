#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/DecentFontSizeLAF.h"
#include "toolkit/MessageThreadHop.h"
#include "toolkit/MyPopup.h"
#include "views/GraphPresetBrowserPack.h"
#include "views/GraphPresetBrowserPackName.h"

#include <memory>
#include <vector>

class TempPresetBrowserModel;
class ViewGlob;

// The graph-shape browser opened from the graph toolbar: folder tabs on the left, the shapes of
// the chosen folder as a scrolling list of curve pictures on the right. A click on a shape loads
// it and leaves the popup open; whoever opened it closes it. It rebuilds itself whenever the
// catalogue is refreshed (a shape was saved), on the message thread whichever thread refreshed
// the catalogue.
class GraphPresetBrowserPopup : public MyPopup
{
public:
    GraphPresetBrowserPopup (TempPresetBrowserModel& catalogue, ViewGlob& viewGlob);
    ~GraphPresetBrowserPopup() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Rebuilds tabs and lists from the catalogue; the chosen folder stays chosen by index.
    void refresh();
    // Shows folder `index` and marks its tab, as a click on the tab does.
    void selectPack (int index);

    int getSelectedPack() const noexcept { return selectedPack; }
    const std::vector<std::unique_ptr<GraphPresetBrowserPackName>>& getPackNames() const noexcept { return packNames; }
    const std::vector<std::unique_ptr<juce::Viewport>>& getViewports() const noexcept { return viewports; }
    const std::vector<std::unique_ptr<GraphPresetBrowserPack>>& getPacks() const noexcept { return packs; }

    static constexpr int topStrip = 60;
    static constexpr int tabColumnWidth = 623;
    static constexpr int tabHeight = 204;
    static constexpr int listWidth = 1246;

private:
    // The lists are declared after the viewports that show them, so they go first.
    std::vector<std::unique_ptr<GraphPresetBrowserPackName>> packNames;
    std::vector<std::unique_ptr<juce::Viewport>> viewports;
    std::vector<std::unique_ptr<GraphPresetBrowserPack>> packs;
    TempPresetBrowserModel& catalogue;
    ViewGlob& viewGlob;
    DecentFontSizeLAF lookAndFeel;
    MessageThreadHop messageThread { *this };
    int selectedPack = 0;

    void showSelectedPack();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphPresetBrowserPopup)
};
