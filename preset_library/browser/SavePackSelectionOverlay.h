#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"

namespace plain_preset_manager::gui::presets
{
// Where the save flow asks in which pack a preset goes; it lies over the preset list and stays
// hidden until that flow shows it.
class SavePackSelectionOverlay : public juce::Component
{
public:
    explicit SavePackSelectionOverlay (PresetBrowserComponent::Impl& owner);

    void paint (juce::Graphics& g) override;

private:
    PresetBrowserComponent::Impl& owner;
};
}
