#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/PackChoiceButton.h"
#include "preset_library/browser/TextActionButton.h"
#include "preset_library/browser/ViewportLookAndFeel.h"

#include <memory>
#include <vector>

namespace plain_preset_manager::gui::presets
{
// Where the save flow asks in which pack a preset goes: one card per pack the user may write
// to, in columns that scroll when there are more than fit, the first card chosen to begin with.
// It lies over the preset list and stays hidden until the flow opens it with a name.
class SavePackSelectionOverlay : public juce::Component
{
public:
    explicit SavePackSelectionOverlay (PresetBrowserComponent::Impl& owner);
    ~SavePackSelectionOverlay() override;

    // Shows the cards for saving `name`; false (and nothing shown) when no pack can take it.
    bool openFor (const juce::String& name);
    // Rebuilds the cards from the library's packs; chooses the first when no listed pack is chosen.
    void rebuildPackCards();
    // Hides the overlay and forgets the name, the choice and the cards.
    void hide();
    void choosePack (const juce::File& folder);

    const juce::File& getSelectedPackFolder() const noexcept { return selectedPackFolder; }
    const juce::String& getPresetName() const noexcept { return presetName; }
    const std::vector<std::unique_ptr<PackChoiceButton>>& getCards() const noexcept { return packCards; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    static constexpr int cardWidth = 186, cardHeight = 200, cardGap = 8;

    juce::Label promptLabel;
    juce::Viewport cardViewport;
    juce::Component cardArea;
    TextActionButton cancelButton { "cancel" };
    TextActionButton saveButton { "save" };

private:
    void layOutCards();
    void saveIntoChosenPack();

    PresetBrowserComponent::Impl& owner;
    ViewportLookAndFeel scrollLookAndFeel;
    std::vector<std::unique_ptr<PackChoiceButton>> packCards;
    juce::String presetName;
    juce::File selectedPackFolder;
};
}
