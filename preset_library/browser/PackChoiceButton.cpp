/*
 * Draws a selectable pack card and reports clicks to the overlay by folder. The choice itself
 * lives in the overlay: isChosen compares folders at each paint, so the buttons hold no state to
 * keep in step, but they need a repaint when the choice changes.
 */
#include "preset_library/browser/PackChoiceButton.h"

#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PictureCache.h"
#include "preset_library/browser/SavePackSelectionOverlay.h"

namespace plain_preset_manager::gui::presets
{
PackChoiceButton::PackChoiceButton (SavePackSelectionOverlay& o, const PackInfo& pack)
    : juce::Button (juce::String()),
      overlay (o),
      packFolder (pack.folder),
      packName (pack.name),
      // The cache refuses pictures too large to decode and gives the default picture for them.
      thumbnail (PictureCache::packPicture (pack.thumbnail))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { overlay.choosePack (packFolder); };
}

bool PackChoiceButton::isChosen() const { return overlay.getSelectedPackFolder() == packFolder; }

void PackChoiceButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool selected = isChosen();
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> card (bounds.getX() + 20.0f, bounds.getY() + 10.0f, juce::jmax (0.0f, bounds.getWidth() - 40.0f),
                                       juce::jmax (0.0f, bounds.getHeight() - 20.0f));

    juce::Path shape;
    shape.addRoundedRectangle (card, 8.0f);
    // This clip also applies to the frame below, so only the inner half of each stroke shows:
    // about one pixel of the white frame's two.
    g.reduceClipRegion (shape);
    g.setColour (juce::Colours::black);
    g.fillRect (card);

    // The picture area is square unless the card is lower than wide; then it takes the full height
    // and leaves no room for the name.
    const auto picture = card.withHeight (juce::jmin (card.getWidth(), card.getHeight()));
    // An undecodable file gives an invalid image, and the card stays black.
    if (thumbnail.isValid())
        g.drawImage (thumbnail, picture, juce::RectanglePlacement::centred);

    // The chosen card gets no hover tint, as clicking it again would choose the same folder.
    if (highlighted && ! selected)
    {
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.fillRect (card);
    }

    auto nameArea = card.withTrimmedTop (picture.getHeight());
    nameArea = nameArea.reduced (10.0f, 6.0f);
    g.setColour (juce::Colours::white.withAlpha (selected ? 1.0f : 0.78f));
    g.setFont (BrowserFont::get (22.0f));
    g.drawText (packName, nameArea, juce::Justification::topLeft, true);

    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (card, 8.0f, 2.0f);
    }
    else
    {
        g.setColour (juce::Colours::grey.withAlpha (0.5f));
        g.drawRoundedRectangle (card, 8.0f, 8.0f / 3.0f);
    }
}
}
