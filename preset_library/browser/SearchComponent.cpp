/*
 * Passes the typed text to the owner's filter and has the list refiltered. Typing and the clear
 * button take separate paths, but both store the text in the filter before asking the owner to
 * act, and both end by choosing which icon to show. The editor reports to this component from
 * construction until the destructor detaches it.
 */
#include "preset_library/browser/SearchComponent.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
SearchComponent::SearchComponent (PresetBrowserComponent::Impl& body)
    : searchIcon ("Search", assets::Icon_Search_svg, (size_t) assets::Icon_Search_svgSize),
      clearButton ("Clear search", assets::Icon_Close_svg, (size_t) assets::Icon_Close_svgSize),
      owner (body)
{
    addAndMakeVisible (searchIcon);
    addAndMakeVisible (clearButton);
    clearButton.setVisible (false);

    // The handler resets the filter, the list and the icons itself instead of relying on a change
    // message from the editor.
    clearButton.onClick = [this]
    {
        editor.clear();
        owner.filter.searchText.clear();
        owner.rebuildFilteredData();
        showIconForText();
    };

    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (0.85f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::grey);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white.withAlpha (0.85f));
    editor.setFont (BrowserFont::get (28.0f));
    editor.setTextToShowWhenEmpty ("Search by name", juce::Colours::grey);
    editor.setMultiLine (false, true);
    editor.addListener (this);
    addAndMakeVisible (editor);
}

SearchComponent::~SearchComponent()
{
    editor.removeListener (this);
}

void SearchComponent::resized()
{
    auto r = getLocalBounds();
    // Both icons share one area because showIconForText() shows one at a time. A component 300 by
    // 50 gives them the left 25 pixels and the editor 265 by 30 at x 30; one narrower than 25
    // gives them everything.
    const auto iconArea = r.removeFromLeft (juce::jmin (25, r.getWidth()));
    searchIcon.setBounds (iconArea);
    clearButton.setBounds (iconArea);
    editor.setBounds (r.reduced (5, 10));
}

void SearchComponent::textEditorTextChanged (juce::TextEditor& e)
{
    if (&e != &editor)
        return;
    owner.filter.searchText = editor.getText();
    owner.applyFilterChange();
    showIconForText();
}

void SearchComponent::showIconForText()
{
    const bool empty = editor.isEmpty();
    searchIcon.setVisible (empty);
    clearButton.setVisible (! empty);
}
}
