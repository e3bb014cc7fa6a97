#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/ScopedTimer.h"
#include "toolkit/DecentFontSizeLAF.h"
#include "toolkit/MessageThreadHop.h"
#include "toolkit/MyPopup.h"
#include "views/PresetListComponent.h"
#include "views/TempPresetSectionHeader.h"

#include <memory>
#include <optional>
#include <vector>

class TempPresetBrowserModel;
class ViewGlob;

// The preset catalogue as a sectioned popup: one coloured header per folder and, under the
// selected header, that folder's names in a scrolling list. A header press selects its section;
// a name press loads the entry and leaves the popup open. Rebuilt whole on every catalogue
// refresh, on the message thread whichever thread refreshed the catalogue.
class TempPresetPopup : public MyPopup
{
private:
    std::optional<ScopedTimer> constructionTimer { std::in_place, "temp preset popup" };

public:
    TempPresetPopup (TempPresetBrowserModel& presets, ViewGlob& viewGlob);
    ~TempPresetPopup() override;

    void refresh();
    void resized() override;

    std::vector<std::unique_ptr<TempPresetSectionHeader>> headers;
    std::vector<std::unique_ptr<juce::Viewport>> viewports;
    std::vector<std::unique_ptr<PresetListComponent>> lists;

private:
    TempPresetBrowserModel& presets;
    ViewGlob& viewGlob;
    DecentFontSizeLAF lookAndFeel;
    MessageThreadHop messageThread { *this };

public:
    const std::vector<juce::Colour> sectionColours { { 127, 112, 255 }, { 255, 182, 232 }, { 180, 245, 246 }, { 136, 182, 255 } };
    const std::vector<juce::Colour> sectionTextColours { 4, juce::Colour (31, 31, 31) };
    const int headerHeight = 112;
    int selectedSection = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempPresetPopup)
};
