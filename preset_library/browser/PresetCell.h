#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/ColourButton.h"
#include "preset_library/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
// A row of the preset list: a pack header (the pack's picture under a dark gradient and its
// name; a click scrolls the list to it) or a preset row (its name, a highlight when current or
// hovered, its colour tag button and, when the library asks for it, a "Cluster" button; a click
// loads the preset, a double click reports it to the panel's owner as well).
class PresetCell : public juce::Button
{
public:
    PresetCell (PresetBrowserComponent::Impl& owner, const PackInfo& pack);
    PresetCell (PresetBrowserComponent::Impl& owner, const PresetInfo& preset);

    bool isPackHeader() const noexcept { return pack != nullptr; }
    const PackInfo* getPack() const noexcept { return pack; }
    const PresetInfo* getPreset() const noexcept { return preset; }
    bool isCurrent() const;
    // The name's area: narrower by the room of the buttons on the right.
    juce::Rectangle<int> nameArea() const;
    bool clusterApplies() const;

    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    ColourButton colourButton;
    SvgButton clusterButton;
    juce::Image thumbnailImage;

private:
    PresetBrowserComponent::Impl& owner;
    const PackInfo* pack = nullptr;
    const PresetInfo* preset = nullptr;
};
}
