/*
 * Wraps the preset browser so that a test can watch it and steer it through text. Browser
 * callbacks and library notifications meet in log(), which appends them to one ordered list and
 * echoes them. probe() answers from that list, or from the browser's live state at the moment of
 * asking. A file chooser opens no window here: its answer callback is parked in pendingChooser
 * until the "answer" probe releases it on the message loop.
 */
#include "tests/ui/harness/BrowserPanel.h"

#include "preset_library/browser/FloatingTooltip.h"
#include "preset_library/browser/PackCell.h"
#include "preset_library/browser/PresetBrowserImpl.h"
#include "preset_library/browser/PresetCell.h"

#include <iostream>
#include <stdexcept>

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
    // Keeps the title and the answer callback for later probes and returns at once. There is room
    // for one request, so a newer one replaces the title and callback of an older one.
    browser.getBody().launchChooser = [this] (const PresetBrowserComponent::Impl::ChooserRequest& request,
                                              PresetBrowserComponent::Impl::ChooserAnswer answer)
    {
        chooserTitle = request.title;
        pendingChooser = std::move (answer);
        log ("chooser(" + request.title + ")");
    };
    // Registered before the reveal below, so a library notification raised from here on reaches
    // the log.
    manager.addListener (this);
    addAndMakeVisible (browser);

    // As the editor does each time it shows the panel: reveal the current preset.
    if (const auto* current = manager.getCurrentPreset())
        browser.revealPresetReference (current->presetId, current->file.getFullPathName(),
                                       current->file.getParentDirectory().getFullPathName());
}

BrowserPanel::~BrowserPanel()
{
    // The library is held by reference and is not owned here; left registered, it would go on
    // calling a destroyed panel.
    manager.removeListener (this);
}

void BrowserPanel::resized() { browser.setBounds (getLocalBounds()); }

// The lists build their rows only once they are shown, and this panel is shown after its layout,
// which tells the browser nothing: the editor shows the browser itself, which does.
void BrowserPanel::visibilityChanged()
{
    browser.getBody().packList.applyRowBounds();
    browser.getBody().presetList.applyRowBounds();
}

void BrowserPanel::paint (juce::Graphics& g)
{
    // The editor's dimmed backdrop behind the panel.
    g.fillAll (juce::Colour (24, 26, 31));
}

void BrowserPanel::log (const juce::String& event)
{
    events.add (event);
    // std::endl flushes, so a process reading stderr sees the event at once and in order with the
    // rest.
    std::cerr << "browser: " << event << std::endl;
}

void BrowserPanel::presetDatabaseChanged() { log ("database"); }
void BrowserPanel::currentPresetChanged (const PresetInfo* preset) { log ("current(" + (preset != nullptr ? preset->name : juce::String ("none")) + ")"); }
void BrowserPanel::presetDirtyStateChanged (bool dirty) { log (dirty ? "dirty" : "clean"); }

// An unknown key falls through to nullopt, while a known key that cannot be answered, such as
// "card" with an unmatched name, throws std::invalid_argument.
std::optional<juce::String> BrowserPanel::probe (const juce::String& key, const juce::String& arguments)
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
        // Rows that are empty or of another type fail the cast and are left out, so an index in
        // this text need not equal the row's index in the list.
        for (const auto& row : body.presetList.getRows())
            if (const auto* cell = dynamic_cast<const PresetCell*> (row.get()))
                rows.add (cell->isPackHeader() ? "H:" + cell->getPack()->name : "P:" + cell->getPreset()->name);
        return rows.joinIntoString (",");
    }
    if (key == "dialog")
        return body.confirmCancelPanel.isVisible() ? body.confirmCancelPanel.getTitle() : juce::String ("none");
    if (key == "message")
        return body.confirmCancelPanel.isVisible() ? body.confirmCancelPanel.getMessage() : juce::String ("none");
    // One loop serves both keys. "card" returns from inside it at the first exact, case-sensitive
    // match, so reaching the end of the loop with that key means no card has the name.
    if (key == "cards" || key == "card")
    {
        juce::StringArray names;
        for (const auto& row : body.packList.getRows())
            if (auto* cell = dynamic_cast<PackCell*> (row.get()))
            {
                names.add (cell->getPack()->name);
                if (key == "card" && cell->getPack()->name == arguments)
                {
                    // Both rectangles are converted to this panel's coordinates before they are
                    // compared. With a column spanning y 0 to 1000, a card at y 950 that is 100
                    // high ends at 1050, so it is reported as "hidden".
                    const auto area = getLocalArea (cell, cell->getLocalBounds());
                    const auto column = getLocalArea (&body.packList, body.packList.getLocalBounds());
                    return column.contains (area) ? juce::String (area.getX()) + " " + juce::String (area.getY()) : juce::String ("hidden");
                }
            }
        if (key == "card")
            throw std::invalid_argument ("no card for \"" + arguments.toStdString() + "\"");
        return names.joinIntoString (",");
    }
    if (key == "chooser")
        return pendingChooser != nullptr ? chooserTitle : juce::String ("none");
    if (key == "answer")
    {
        if (pendingChooser == nullptr)
            throw std::invalid_argument ("no chooser is open");
        // An empty array stands for a cancelled chooser. "a|b" gives two files and blank pieces
        // are dropped, so an argument of nothing but blanks also counts as a cancel.
        juce::Array<juce::File> files;
        if (arguments != "cancel")
            for (const auto& path : juce::StringArray::fromTokens (arguments, "|", {}))
                if (path.trim().isNotEmpty())
                    files.add (juce::File (path.trim()));
        // Logged before the answer is posted, so "chose" precedes the events that the answer
        // causes.
        log ("chose(" + (files.isEmpty() ? juce::String ("cancel") : arguments) + ")");
        // The exchange empties pendingChooser first, so the answer may open another chooser
        // without having it wiped afterwards. The lambda owns the callback and the files, and it
        // runs after this probe has replied "answered".
        juce::MessageManager::callAsync ([answer = std::exchange (pendingChooser, {}), files] { answer (files); });
        return juce::String ("answered");
    }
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
