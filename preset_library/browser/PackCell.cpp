/*
 * Connects one pack card to the browser body, which carries out the actual work. Clicks on the
 * card, the eye and the menu buttons are forwarded to owner together with the pack, while the card
 * itself only handles the menu, the eye's visibility and the drawing. Selection and active state
 * are copied from owner and pack at each paint, so a repaint is enough to show a change. The pack
 * is held by pointer, so the PackInfo must stay in place for as long as the card is used.
 */
#include "preset_library/browser/PackCell.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PictureCache.h"
#include "preset_library/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
PackCell::PackCell (PresetBrowserComponent::Impl& body, const PackInfo& p)
    : juce::Button (juce::String()),
      editButton ("Edit pack", assets::Icon_Edit_svg, (size_t) assets::Icon_Edit_svgSize),
      closeEditButton ("Close edit pack", assets::Icon_Close_svg, (size_t) assets::Icon_Close_svgSize),
      owner (body),
      pack (&p)
{
    setComponentID ("goto");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // Fetched once here, so a changed picture file shows only on a newly built card.
    thumbnailImage = PictureCache::packPicture (p.thumbnail);

    editButton.setComponentID ("presetEditPack");
    eyeButton.setComponentID ("eye");
    addChildComponent (editPanel);
    addChildComponent (eyeButton);
    if (! isProtected())
        addAndMakeVisible (editButton);

    const auto wire = [this] (juce::Button& button, void (PresetBrowserComponent::Impl::*flow) (const PackInfo&))
    {
        // The menu closes before the flow starts, so the card is back to its normal look whatever
        // the flow opens.
        button.onClick = [this, flow]
        {
            closeMenu();
            (owner.*flow) (*pack);
        };
    };
    wire (editPanel.renameButton, &PresetBrowserComponent::Impl::showRenamePackDialog);
    wire (editPanel.imageButton, &PresetBrowserComponent::Impl::choosePackImage);
    wire (editPanel.exportButton, &PresetBrowserComponent::Impl::exportPack);
    wire (editPanel.deleteButton, &PresetBrowserComponent::Impl::deletePack);

    editButton.onClick = [this]
    {
        if (isProtected())
            return;
        editPanel.setVisible (true);
        editButton.setVisible (false);
        closeEditButton.setVisible (true);
        repaint();
    };

    addChildComponent (closeEditButton);
    closeEditButton.onClick = [this] { closeMenu(); };

    // Points at the card's own copy, which refreshState updates during painting before the eye, a
    // child, is drawn.
    eyeButton.activeState = &packActive;
    eyeButton.onClick = [this] { owner.togglePackActiveLater (*pack); };
    // The card listens to the eye so that mouseExit also runs when the pointer leaves the eye;
    // mouseUp has to filter out what this brings in.
    eyeButton.addMouseListener (this, false);

    onClick = [this]
    {
        // A hidden pack cannot be selected by clicking its card; only its eye and menu respond.
        if (pack->isActive)
            owner.selectPack (pack);
    };

    refreshState();
}

PackCell::~PackCell()
{
    eyeButton.removeMouseListener (this);
}

bool PackCell::isProtected() const { return owner.manager.isProtectedPack (*pack); }

void PackCell::closeMenu()
{
    editPanel.setVisible (false);
    editButton.setVisible (! isProtected());
    closeEditButton.setVisible (false);
    repaint();
}

void PackCell::refreshState()
{
    isSelected = owner.selectedPackForCells() == pack;
    packActive = pack->isActive;
}

void PackCell::resized()
{
    editButton.setBounds (142, 166, 16, 16);
    closeEditButton.setBounds (142, 166, 16, 16);
    eyeButton.setBounds (22, 12, 27, 20);
    editPanel.setBounds (20, 36, 148, 112);
}

juce::Rectangle<int> PackCell::cardBounds() const
{
    return { 20, 10, juce::jmax (getWidth() - 40, 0), juce::jmax (getHeight() - 20, 0) };
}

bool PackCell::hitTest (int x, int y)
{
    // Clicks in the margins miss the card and go to whatever lies behind it.
    return cardBounds().contains (x, y);
}

void PackCell::mouseEnter (const juce::MouseEvent&)
{
    if (! editPanel.isVisible() && eyeButton.isEnabled())
        eyeButton.setVisible (true);
}

void PackCell::mouseExit (const juce::MouseEvent& e)
{
    // With the menu open the eye keeps the visibility it had.
    if (editPanel.isVisible() || ! eyeButton.isEnabled())
        return;
    // Moving from the card onto the eye (or back) is not leaving the card.
    const auto p = e.getEventRelativeTo (this).getPosition();
    // The event may come from the card or from the eye, so its position is first converted to the
    // card's coordinates.
    if (e.eventComponent == &eyeButton && cardBounds().contains (p))
        return;
    if (e.eventComponent == this && eyeButton.getBounds().contains (p))
        return;
    eyeButton.setVisible (false);
}

void PackCell::mouseUp (const juce::MouseEvent& e)
{
    // The eye's release arrives here through the listener; passing it on would let the card's own
    // click handling treat it as a release on the card.
    if (e.eventComponent == &eyeButton)
        return;
    juce::Button::mouseUp (e);
}

juce::Rectangle<int> PackCell::nameArea() const
{
    const auto r = cardBounds();
    // The picture is a square as wide as the card, and the name gets the strip below it. In a cell
    // 188 wide the card is 148 wide, so the strip starts at y 158.
    juce::Rectangle<int> area (r.getX(), r.getY() + r.getWidth(), r.getWidth(), juce::jmax (r.getHeight() - r.getWidth(), 0));
    const int right = editButton.getX() + 5;
    // The strip ends five pixels into the edit button's column, at x 147; after the inset the text
    // has 107 pixels from x 30.
    area.setWidth (juce::jmax (0, right - area.getX()));
    return area.reduced (10, 6);
}

void PackCell::paintButton (juce::Graphics& g, bool, bool)
{
    refreshState();
    const auto r = cardBounds().toFloat();
    juce::Path clip;
    clip.addRoundedRectangle (r, 8.0f);
    g.reduceClipRegion (clip);
    g.fillAll (juce::Colours::black);

    if (thumbnailImage.isValid())
        g.drawImageWithin (thumbnailImage, (int) r.getX(), (int) r.getY(), (int) r.getWidth(), (int) r.getWidth(), juce::RectanglePlacement::centred);

    // The veils dim only the picture and background, as the name is drawn after them; a hidden
    // pack with its menu open gets both.
    if (! packActive)
        g.fillAll (juce::Colours::black.withAlpha (0.65f));
    if (editPanel.isVisible())
        g.fillAll (juce::Colours::black.withAlpha (0.85f));

    g.setColour (packActive ? juce::Colours::white : juce::Colours::white.withAlpha (0.4f));
    g.setFont (BrowserFont::get (22.0f));
    g.drawText (pack->name, nameArea(), juce::Justification::topLeft, true);
}

void PackCell::paintOverChildren (juce::Graphics& g)
{
    // The frame is drawn after the children, so the open menu cannot cover it, and outside
    // paintButton's rounded clip, which would cut away the outer half of the stroke.
    refreshState();
    juce::Colour colour = juce::Colours::white;
    if (! (isSelected && packActive))
        colour = juce::Colours::grey.withAlpha (packActive ? 0.5f : 0.25f);
    g.setColour (colour);
    g.drawRoundedRectangle (cardBounds().toFloat(), 8.0f, 8.0f / 3.0f);
}
}
