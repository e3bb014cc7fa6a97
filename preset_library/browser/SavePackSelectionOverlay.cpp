/*
 * Asks for a target pack and hands the pending preset name to the owner's save routine. Opening
 * stores the name, builds a card per eligible pack and shows the overlay; a choice merely replaces
 * the stored folder until save or cancel closes it. Hiding wipes the name, folder and cards, so
 * whatever is needed afterwards must be copied first. The cards sit in an inner area whose size is
 * worked out from the viewport's, so they are laid out again on every resize and rebuild.
 */
#include "preset_library/browser/SavePackSelectionOverlay.h"

#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PresetBrowserImpl.h"

#include <algorithm>

namespace plain_preset_manager::gui::presets
{
SavePackSelectionOverlay::SavePackSelectionOverlay (PresetBrowserComponent::Impl& body) : owner (body)
{
    // Painting is slightly see-through and leaves the rounded corners bare, so the components
    // beneath must still be drawn.
    setOpaque (false);

    promptLabel.setText ("Which pack do you want to save this preset in?", juce::dontSendNotification);
    promptLabel.setJustificationType (juce::Justification::centred);
    promptLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    promptLabel.setFont (BrowserFont::get (24.0f));
    promptLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (promptLabel);

    // The false leaves ownership of the card area with this class, where it is a plain member.
    cardViewport.setViewedComponent (&cardArea, false);
    cardViewport.setScrollBarsShown (true, false);
    cardViewport.setScrollBarThickness (12);
    cardViewport.setLookAndFeel (&scrollLookAndFeel);
    addAndMakeVisible (cardViewport);

    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
    cancelButton.onClick = [this] { hide(); };
    saveButton.onClick = [this] { saveIntoChosenPack(); };

    setVisible (false);
}

// The look-and-feel member is declared after the viewport and so destroyed before it; the viewport
// has to let go of it here.
SavePackSelectionOverlay::~SavePackSelectionOverlay()
{
    packCards.clear();
    cardViewport.setViewedComponent (nullptr, false);
    cardViewport.setLookAndFeel (nullptr);
}

bool SavePackSelectionOverlay::openFor (const juce::String& name)
{
    presetName = name;
    // Dropping the earlier choice makes the rebuild start from the first card.
    selectedPackFolder = juce::File();
    rebuildPackCards();
    if (packCards.empty())
    {
        hide();
        return false;
    }

    cardViewport.setViewPosition (0, 0);
    toFront (false);
    setVisible (true);
    toFront (false);
    return true;
}

void SavePackSelectionOverlay::rebuildPackCards()
{
    packCards.clear();
    cardArea.removeAllChildren();

    // A choice whose pack has gone falls back to the first card.
    const auto& packs = owner.manager.getPacks();
    const auto eligible = [this] (const PackInfo& pack)
    { return ! PresetBrowserComponent::Impl::isHiddenBrowserPack (pack) && ! owner.manager.isProtectedPack (pack); };
    // A choice that is still eligible survives the rebuild. With packs A, B and C and B chosen,
    // losing B clears the choice and the loop below then takes A.
    if (std::none_of (packs.begin(), packs.end(), [&] (const PackInfo& p) { return eligible (p) && p.folder == selectedPackFolder; }))
        selectedPackFolder = juce::File();

    for (const auto& pack : packs)
    {
        if (! eligible (pack))
            continue;
        auto card = std::make_unique<PackChoiceButton> (*this, pack);
        if (selectedPackFolder == juce::File())
            selectedPackFolder = pack.folder;
        cardArea.addAndMakeVisible (*card);
        packCards.push_back (std::move (card));
    }

    // Before the first layout the viewport has no width; resized() places the cards later.
    if (cardViewport.getWidth() > 0)
        layOutCards();
    repaint();
}

void SavePackSelectionOverlay::hide()
{
    setVisible (false);
    presetName.clear();
    selectedPackFolder = juce::File();
    packCards.clear();
    cardArea.removeAllChildren();
}

void SavePackSelectionOverlay::choosePack (const juce::File& folder)
{
    selectedPackFolder = folder;
    repaint();
    cardArea.repaint();
}

// Name and folder are copied because hide() clears both members. The overlay is thus closed before
// the overwrite check starts, and an empty name or folder just closes it.
void SavePackSelectionOverlay::saveIntoChosenPack()
{
    const auto name = presetName;
    const auto folder = selectedPackFolder;
    hide();
    if (name.isNotEmpty() && folder != juce::File())
        owner.savePresetWithOverwriteCheck (name, folder);
}

void SavePackSelectionOverlay::resized()
{
    auto area = getLocalBounds().reduced (24, 20);
    promptLabel.setBounds (area.removeFromTop (44));
    const auto row = area.removeFromTop (44);
    // Both buttons sit around the centre line with 12 pixels between them: at a width of 600 the
    // centre is 300, cancel spans 196 to 294 and save 306 to 404.
    const int cx = area.getX() + area.getWidth() / 2;
    cancelButton.setBounds (cx - 104, row.getY() + 7, 98, 30);
    saveButton.setBounds (cx + 6, row.getY() + 7, 98, 30);
    area.removeFromTop (8);
    cardViewport.setBounds (area);
    layOutCards();
}

void SavePackSelectionOverlay::layOutCards()
{
    const int visibleWidth = cardViewport.getWidth();
    if (visibleWidth <= 0)
        return;

    const int count = (int) packCards.size();
    // The last card in a row needs no gap, hence the gap added to the width: 574 gives 582 / 194 =
    // 3 columns, 573 gives 2. A narrower area still gets one.
    const auto columnsFor = [] (int width) { return juce::jmax (1, (width + cardGap) / (cardWidth + cardGap)); };
    const auto heightFor = [count] (int columns)
    {
        // Rounds up to whole rows: 7 cards in 3 columns make 3 rows, 3 * 208 - 8 = 616 high. No
        // cards give height 0.
        const int rows = (count + columns - 1) / columns;
        return rows > 0 ? rows * (cardHeight + cardGap) - cardGap : 0;
    };

    // Cards that do not all fit leave room for the scroll bar beside them.
    int width = visibleWidth;
    int columns = columnsFor (width);
    if (heightFor (columns) > cardViewport.getHeight())
    {
        // Losing the bar's 12 pixels can cost a column, so the count is taken again: 574 becomes
        // 562, which holds 2 instead of 3.
        width = juce::jmax (0, visibleWidth - cardViewport.getScrollBarThickness());
        columns = columnsFor (width);
    }

    cardArea.setSize (width, heightFor (columns));
    // Centres the columns: 3 in a width of 590 leave 8 on the left, so the card at index 4 lands
    // at x 202, y 208.
    const int left = juce::jmax (0, (width - columns * (cardWidth + cardGap) + cardGap) / 2);
    for (int i = 0; i < count; ++i)
        packCards[(size_t) i]->setBounds (left + (i % columns) * (cardWidth + cardGap), (i / columns) * (cardHeight + cardGap),
                                          cardWidth, cardHeight);
}

void SavePackSelectionOverlay::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (2.0f);
    if (r.isEmpty())
        return;
    g.setColour (juce::Colours::black.withAlpha (0.94f));
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (juce::Colour (90, 90, 90));
    g.drawRoundedRectangle (r, 8.0f, 1.5f);
}
}
