#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"

namespace plain_preset_manager::gui::presets
{
class SavePackSelectionOverlay;

// One pack card of the save overlay: the pack's picture and name, framed white while it is the
// chosen pack. It keeps copies of the pack's folder and name, not a pointer into the library's
// pack list, so it outlives a rescan of the library.
class PackChoiceButton : public juce::Button
{
public:
    PackChoiceButton (SavePackSelectionOverlay& overlay, const PackInfo& pack);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    bool isChosen() const;

    SavePackSelectionOverlay& overlay;
    const juce::File packFolder;
    const juce::String packName;
    juce::Image thumbnail;
};
}
