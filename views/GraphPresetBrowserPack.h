#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/Folder.h"
#include "views/IndividualGraphPreset.h"

#include <memory>
#include <vector>

class TempPresetBrowserModel;
class ViewGlob;

// The shapes of one catalogue folder as a column of rows; a click on a row loads that shape
// through the catalogue (one undo step), found again by the folder's and the shape's names.
class GraphPresetBrowserPack : public juce::Component
{
public:
    GraphPresetBrowserPack (TempPresetBrowserModel& catalogue, const Folder& folder, ViewGlob& viewGlob);
    ~GraphPresetBrowserPack() override;

    void resized() override;

    // Every row at full height.
    int getDesiredHeight() const;

    const int rowHeight = 204;
    std::vector<std::unique_ptr<IndividualGraphPreset>> presets;

private:
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphPresetBrowserPack)
};
