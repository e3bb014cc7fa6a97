/*
 * Builds, lays out and paints one list row that stands for either a pack or a preset, depending on
 * the constructor used. Each constructor sets one of the two entry pointers and leaves the other
 * null, and painting and the highlight test branch on that. The row keeps the address of the
 * caller's entry, so the entry must outlive the row. Clicks are passed to the owning Impl, and the
 * row asks the same object at paint time whether its preset is the current one.
 */
#include "preset_library/browser/PresetCell.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PictureCache.h"
#include "preset_library/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
PresetCell::PresetCell (PresetBrowserComponent::Impl& body, const PackInfo& p)
    : juce::Button (juce::String()),
      colourButton ("Preset colour", PresetColourTag::grey),
      clusterButton ("Cluster", assets::cluster_svg, (size_t) assets::cluster_svgSize),
      owner (body),
      pack (&p)
{
    thumbnailImage = PictureCache::packPicture (p.thumbnail);
    setInterceptsMouseClicks (true, true);
    onClick = [this] { owner.selectPack (pack); };
}

PresetCell::PresetCell (PresetBrowserComponent::Impl& body, const PresetInfo& p)
    : juce::Button (juce::String()),
      colourButton ("Preset colour", p.colourTag),
      clusterButton ("Cluster", assets::cluster_svg, (size_t) assets::cluster_svgSize),
      owner (body),
      preset (&p)
{
    colourButton.setComponentID ("presetSignleColour");
    addAndMakeVisible (colourButton);

    clusterButton.setComponentID ("presetCluster");
    addChildComponent (clusterButton);
    clusterButton.setVisible (clusterApplies());

    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    clusterButton.onClick = [this]
    {
        if (preset != nullptr && clusterApplies() && owner.owner.onLoadCluster)
            owner.owner.onLoadCluster (*preset);
    };
    colourButton.onClick = [this]
    {
        // The copy gives both calls the same preset, even if selecting changes the entry that the
        // pointer leads to.
        const auto copy = *preset;
        owner.selectPresetFromCell (copy);
        // The panel is anchored at the middle of the button's left edge in screen coordinates:
        // local (0, 12) for a 24 pixel button.
        const auto screen = colourButton.localPointToGlobal (juce::Point<int> (0, colourButton.getHeight() / 2));
        owner.showPresetColourPanel (copy, screen);
    };
    onClick = [this] { owner.loadPresetFromRow (*preset, false); };
}

// A pack row passes the name test because its preset is null, so the manager's flag alone decides
// there; the click handler therefore tests for a preset itself.
bool PresetCell::clusterApplies() const
{
    return (preset == nullptr || preset->name != "INIT") && owner.manager.clusterLoadingEnabled;
}

bool PresetCell::isCurrent() const
{
    if (preset == nullptr)
        return false;
    // Empty references are skipped, otherwise a preset without an id would match an empty
    // reference and be highlighted.
    return (owner.referencePresetId.isNotEmpty() && owner.referencePresetId == preset->presetId)
        || (owner.referencePresetFile.isNotEmpty() && owner.referencePresetFile == preset->file.getFullPathName());
}

// The first release of a double click goes to the button and loads with false through onClick. The
// second loads with true and returns, so onClick does not run again.
void PresetCell::mouseUp (const juce::MouseEvent& e)
{
    if (preset != nullptr && e.getNumberOfClicks() >= 2)
    {
        owner.loadPresetFromRow (*preset, true);
        return;
    }
    juce::Button::mouseUp (e);
}

void PresetCell::mouseDoubleClick (const juce::MouseEvent&)
{
    // The mouse-up of the second click has handled the double click already.
}

void PresetCell::resized()
{
    const int y = (getHeight() - 24) / 2;
    // The colour button is placed first because the cluster button is measured from it: in a row
    // 600 wide they start at 570 and 540.
    colourButton.setBounds (proportionOfWidth (0.95f), y, 24, 24);
    if (clusterApplies())
        clusterButton.setBounds (colourButton.getX() - 30, y, 24, 24);
}

juce::Rectangle<int> PresetCell::nameArea() const
{
    // Ten pixels go on each side, then the buttons' room, capped so the width never turns
    // negative: 600 wide with a cluster button leaves 510, while 50 wide leaves 0.
    const int w = juce::jmax (getWidth() - 20, 0);
    const int d = clusterApplies() ? 70 : 40;
    return { 10, 0, w - juce::jmin (d, w), getHeight() };
}

void PresetCell::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto bounds = getLocalBounds();
    if (pack != nullptr)
    {
        if (thumbnailImage.isValid())
            g.drawImageWithin (thumbnailImage, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::fillDestination);
        const auto grown = bounds.toFloat().expanded (2.0f);
        // The gradient ends half a width beyond the right edge, so some of the tint still reaches
        // that edge.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black, 0.0f, 0.0f,
                                                 juce::Colours::transparentWhite, 1.5f * (float) getWidth(), (float) getHeight(), false));
        g.fillRect (grown);
        g.setColour (juce::Colours::white);
        g.setFont (BrowserFont::get (36.0f));
        g.drawFittedText (pack->name, juce::Rectangle<int> (10, 0, juce::jmax (getWidth() - 20, 0), getHeight()),
                          juce::Justification::centredLeft, 1);
        return;
    }

    float alpha = 0.75f;
    // Being current wins over hovering, and it alone raises the text to full opacity.
    if (isCurrent())
    {
        g.setColour (juce::Colour (77, 77, 77));
        g.fillRect (bounds);
        alpha = 1.0f;
    }
    else if (highlighted)
    {
        g.setColour (juce::Colour (52, 52, 52));
        g.fillRect (bounds);
    }

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (BrowserFont::get (26.0f));
    g.drawFittedText (preset->name, nameArea(), juce::Justification::centredLeft, 1);
}
}
