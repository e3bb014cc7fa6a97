#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "views/IndividualPresetComponent.h"

#include <memory>
#include <vector>

class ViewGlob;

// The column of names of one catalogue folder, shown in a viewport: at least as tall as its
// rows need, so the viewport scrolls it.
class PresetListComponent : public juce::Component
{
public:
    PresetListComponent (std::vector<juce::String> names, ViewGlob& viewGlob);
    ~PresetListComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int defaultRowHeight = 102;

    int rowHeight = defaultRowHeight;
    std::vector<std::unique_ptr<IndividualPresetComponent>> rows;
    bool roundTop = false;
    bool roundBottom = false;

private:
    ViewGlob& viewGlob;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetListComponent)
};
