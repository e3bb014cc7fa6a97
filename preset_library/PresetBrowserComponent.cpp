#include "preset_library/PresetBrowserComponent.h"

#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/FloatingTooltip.h"
#include "preset_library/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
namespace
{
enum class Place { above, below, fixed };

struct HoverHelp
{
    const char* componentId;
    const char* text;
    int width;
    Place place;
    int dx = 0, dy = 0;
};

const HoverHelp hoverHelpTable[] = {
    { "presetFakeShop", "Shop expansion packs", 200, Place::above },
    { "presetLefty", "Go to previous preset", 220, Place::below },
    { "presetRighty", "Go to next preset", 180, Place::below },
    { "presetFilterByC", "Sort by tag", 120, Place::below },
    { "presetRandomB", "Load random preset", 200, Place::below },
    { "presetSaveB", "Save preset", 130, Place::below },
    { "presetDeleteB", "Delete preset", 130, Place::below },
    { "presetImportB", "Import preset pack", 180, Place::below },
    { "presetCreateB", "Create preset pack", 180, Place::below },
    { "presetEditPack", "Edit pack", 100, Place::above },
    { "presetSignleColour", "Tag preset", 100, Place::fixed, 80, -15 },
    { "presetCluster", "Load Cluster", 130, Place::fixed, 110, -15 },
    { "goto", "Go to pack", 100, Place::fixed, -100, 75 },
    { "eye", "Show/Hide", 100, Place::fixed, -122, -15 },
};

constexpr int labelHeight = 40;
// Room between a label's text and its border, and between a label and the edge of what the
// window shows: a label that fitted its text only at the table's width, pushed against the edge,
// read as cut off.
constexpr int labelPadding = 12, edgeMargin = 12;
}

PresetBrowserComponent::PresetBrowserComponent (PresetManager& manager)
{
    impl = std::make_unique<Impl> (*this, manager);
    floatingTooltip = std::make_unique<FloatingTooltip>();
    setInterceptsMouseClicks (false, true);
    addAndMakeVisible (*impl);
    addChildComponent (*floatingTooltip);
    componentUnderMouse = [] { return juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(); };
}

PresetBrowserComponent::~PresetBrowserComponent()
{
    stopTimer();
    floatingTooltip.reset();
    impl.reset();
}

void PresetBrowserComponent::showSaveView() { impl->showSaveDialog(); }

void PresetBrowserComponent::revealPresetReference (const juce::String& presetId, const juce::String& presetFilePath,
                                                    const juce::String& packFolderPath)
{
    impl->referencePresetId = presetId.trim();
    impl->referencePresetFile = presetFilePath.trim();
    impl->referencePackFolder = packFolderPath.trim();
    impl->revealCurrentPresetReference();
}

void PresetBrowserComponent::resized()
{
    const auto r = getLocalBounds();
    impl->setBounds (marginX, marginY, juce::jmax (0, r.getWidth() - 2 * marginX), juce::jmax (0, r.getHeight() - 2 * marginY));
}

void PresetBrowserComponent::visibilityChanged()
{
    // Rows exist only while the panel is shown: a closed browser costs nothing per preset.
    impl->packList.applyRowBounds();
    impl->presetList.applyRowBounds();
    if (isVisible())
    {
        startTimerHz (hoverHelpHz);
        return;
    }
    hideTooltip();
    stopTimer();
}

void PresetBrowserComponent::timerCallback() { updateHoverHelp(); }

void PresetBrowserComponent::hideTooltip()
{
    if (floatingTooltip == nullptr)
        return;
    floatingTooltip->text.clear();
    floatingTooltip->setVisible (false);
}

void PresetBrowserComponent::updateHoverHelp()
{
    if (floatingTooltip == nullptr)
        return;

    auto* control = componentUnderMouse ? componentUnderMouse() : nullptr;
    // While a dialog of its own (a file chooser, a message box) holds the input, no control of
    // the panel can be used, and the pointer JUCE reports may be the one from before it opened.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    const bool dialogOpen = modal != nullptr && modal != this && ! isParentOf (modal);
    // Only this panel's own controls: another window's control with the same id is not ours.
    if (dialogOpen || control == nullptr || control->getParentComponent() == nullptr || ! isParentOf (control))
    {
        hideTooltip();
        return;
    }

    const auto id = control->getComponentID();
    const auto* entry = std::find_if (std::begin (hoverHelpTable), std::end (hoverHelpTable),
                                      [&id] (const HoverHelp& h) { return id == h.componentId; });
    if (entry == std::end (hoverHelpTable))
    {
        hideTooltip();
        return;
    }

    const auto area = getLocalArea (control->getParentComponent(), control->getBoundsInParent());
    const auto font = BrowserFont::get ((float) (labelHeight - 2) * floatingTooltip->fontScale);
    const int tw = juce::jmax (entry->width, (int) std::ceil (font.getStringWidthFloat (entry->text)) + 2 * labelPadding);
    juce::Point<int> position;
    switch (entry->place)
    {
        case Place::above: position = { area.getX() + (area.getWidth() - tw) / 2, area.getY() - 40 - 15 }; break;
        case Place::below: position = { area.getX() + (area.getWidth() - tw) / 2, area.getBottom() + 18 }; break;
        case Place::fixed: position = { area.getX() + entry->dx, area.getY() + entry->dy }; break;
    }

    // The window shows the panel larger than itself, cut at both sides: a label placed past what
    // it shows (beside a row's tag button at the right) is moved back into sight.
    juce::Rectangle<int> box (position.x, position.y, tw, labelHeight);
    if (auto* parent = getParentComponent())
        if (const auto shown = getLocalArea (parent, parent->getLocalBounds()).getIntersection (getLocalBounds()); ! shown.isEmpty())
            box = box.constrainedWithin (shown.getWidth() > tw + 2 * edgeMargin ? shown.reduced (edgeMargin, 0) : shown);

    floatingTooltip->text = entry->text;
    floatingTooltip->setBounds (box);
    floatingTooltip->toFront (false);
    floatingTooltip->setVisible (true);
    floatingTooltip->repaint();
}
}
