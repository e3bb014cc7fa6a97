#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
// The menu of pack actions that opens over a pack card: four text buttons stacked in quarters.
class EditPackPanel : public juce::Component
{
public:
    class EditPackButton : public juce::Button
    {
    public:
        explicit EditPackButton (const juce::String& name);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    EditPackPanel();
    void resized() override;

    EditPackButton renameButton { "Rename" };
    EditPackButton imageButton { "Image" };
    EditPackButton exportButton { "Export" };
    EditPackButton deleteButton { "Delete" };
};
}
