#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
// The preset list's search field: every change of its text refilters the browser at once. A
// magnifier shows while it is empty, a clear button in the same place while it holds text.
class SearchComponent : public juce::Component,
                        private juce::TextEditor::Listener
{
public:
    explicit SearchComponent (PresetBrowserComponent::Impl& owner);
    ~SearchComponent() override;

    void resized() override;

    SvgButton searchIcon;
    SvgButton clearButton;
    juce::TextEditor editor;

private:
    void textEditorTextChanged (juce::TextEditor& e) override;
    void showIconForText();

    PresetBrowserComponent::Impl& owner;
};
}
