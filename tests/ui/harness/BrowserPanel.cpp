#include "tests/ui/harness/BrowserPanel.h"

#include "preset_library/browser/FloatingTooltip.h"
#include "preset_library/browser/PresetBrowserImpl.h"
#include "preset_library/browser/PresetCell.h"

#include <iostream>

using namespace plain_preset_manager::gui::presets;

BrowserPanel::BrowserPanel (HarnessContext& context)
    : manager (*context.processor.presetManager), browser (manager)
{
    browser.onBeforePresetLoad = [this] { log ("before"); };
    browser.onPresetLoaded = [this] (const PresetInfo& p) { log ("loaded(" + p.name + ")"); };
    browser.onPresetDoubleClicked = [this] (const PresetInfo& p) { log ("double(" + p.name + ")"); };
    browser.onPresetSelected = [this] (const PresetInfo& p) { log ("selected(" + p.name + ")"); };
    browser.onLoadCluster = [this] (const PresetInfo& p) { log ("cluster(" + p.name + ")"); };
    browser.getBody().openUrl = [this] (const juce::URL& url) { log ("open(" + url.toString (false) + ")"); };
    manager.addListener (this);
    addAndMakeVisible (browser);

    // As the editor does each time it shows the panel: reveal the current preset.
    if (const auto* current = manager.getCurrentPreset())
        browser.revealPresetReference (current->presetId, current->file.getFullPathName(),
                                       current->file.getParentDirectory().getFullPathName());
}

BrowserPanel::~BrowserPanel()
{
    manager.removeListener (this);
}

void BrowserPanel::resized() { browser.setBounds (getLocalBounds()); }

void BrowserPanel::paint (juce::Graphics& g)
{
    // The editor's dimmed backdrop behind the panel.
    g.fillAll (juce::Colour (24, 26, 31));
}

void BrowserPanel::log (const juce::String& event)
{
    events.add (event);
    std::cerr << "browser: " << event << std::endl;
}

void BrowserPanel::presetDatabaseChanged() { log ("database"); }
void BrowserPanel::currentPresetChanged (const PresetInfo* preset) { log ("current(" + (preset != nullptr ? preset->name : juce::String ("none")) + ")"); }
void BrowserPanel::presetDirtyStateChanged (bool dirty) { log (dirty ? "dirty" : "clean"); }

std::optional<juce::String> BrowserPanel::probe (const juce::String& key, const juce::String&)
{
    auto& body = browser.getBody();
    if (key == "events")
        return events.joinIntoString (",");
    if (key == "clear")
    {
        events.clear();
        return juce::String ("cleared");
    }
    if (key == "current")
        return manager.getCurrentPreset() != nullptr ? manager.getCurrentPreset()->name : juce::String ("none");
    if (key == "search")
        return body.filter.searchText;
    if (key == "view")
        return juce::String (body.presetList.getViewPositionY());
    if (key == "rows")
    {
        juce::StringArray rows;
        for (const auto& row : body.presetList.getRows())
            if (const auto* cell = dynamic_cast<const PresetCell*> (row.get()))
                rows.add (cell->isPackHeader() ? "H:" + cell->getPack()->name : "P:" + cell->getPreset()->name);
        return rows.joinIntoString (",");
    }
    if (key == "dialog")
        return body.confirmCancelPanel.isVisible() ? body.confirmCancelPanel.getTitle() : juce::String ("none");
    if (key == "tooltip")
    {
        auto& tooltip = browser.getTooltip();
        return tooltip.isVisible() ? tooltip.text : juce::String ("none");
    }
    if (key == "selected")
    {
        const auto* pack = body.selectedPackForCells();
        return pack != nullptr ? pack->name : juce::String ("none");
    }
    return std::nullopt;
}
