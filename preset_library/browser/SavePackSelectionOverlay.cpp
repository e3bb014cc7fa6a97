#include "preset_library/browser/SavePackSelectionOverlay.h"

namespace plain_preset_manager::gui::presets
{
SavePackSelectionOverlay::SavePackSelectionOverlay (PresetBrowserComponent::Impl& body) : owner (body)
{
    juce::ignoreUnused (owner);
    setVisible (false);
}

void SavePackSelectionOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.65f));
}
}
