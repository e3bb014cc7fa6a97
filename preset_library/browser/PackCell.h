#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/EditPackPanel.h"
#include "preset_library/browser/EyeButton.h"
#include "preset_library/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
// A card of the pack column: the pack's picture and name, a frame on the selected pack, an eye
// that shows while the pointer is over the card and hides or shows the pack, and, for packs the
// user may change, a button that opens a menu of pack actions over the card.
class PackCell : public juce::Button
{
public:
    PackCell (PresetBrowserComponent::Impl& owner, const PackInfo& pack);
    ~PackCell() override;

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    const PackInfo* getPack() const noexcept { return pack; }
    bool isMenuOpen() const { return editPanel.isVisible(); }
    // The card rectangle; the row's margins around it are dead space.
    juce::Rectangle<int> cardBounds() const;
    juce::Rectangle<int> nameArea() const;

    juce::Image thumbnailImage;
    SvgButton editButton;
    SvgButton closeEditButton;
    EyeButton eyeButton;
    EditPackPanel editPanel;

private:
    void refreshState();
    void closeMenu();
    bool isProtected() const;

    PresetBrowserComponent::Impl& owner;
    const PackInfo* pack;
    bool isSelected = false;
    bool packActive = true;
};
}
