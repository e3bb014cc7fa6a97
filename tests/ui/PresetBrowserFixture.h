/*
 * Puts a real library folder and a browser panel together, so UI tests can drive the panel with
 * synthesized input and check what it reports. makeBrowser must run before browser or body() is
 * used, since the helpers dereference that pointer without a check. The callbacks it attaches
 * append to one shared list, calls, in firing order, which tests compare or clear between steps.
 * The row and card helpers read the live lists, so they show what the panel holds now, not what
 * lies on disk.
 */
#pragma once

#include <gtest/gtest.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/FloatingTooltip.h"
#include "preset_library/browser/PackCell.h"
#include "preset_library/browser/PresetBrowserImpl.h"
#include "preset_library/browser/PresetCell.h"
#include "tests/preset_library/LibraryFixture.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"

#include <string>
#include <vector>

namespace browsertest
{
using namespace plain_preset_manager::gui::presets;
using plain_preset_manager::presets::PresetManager;

// A library on disk and the browser panel over it, in the editor's 1200 x 1310 box: the body is
// then 880 x 1130 at (160, 90). Every panel callback is recorded as a short word.
class BrowserFixture : public librarytest::LibraryFixture
{
protected:
    static constexpr int boxWidth = 1200, boxHeight = 1310;

    PresetBrowserComponent& makeBrowser()
    {
        // An existing manager is kept, so a test can first build one with its own options and then
        // put the panel over it.
        if (manager == nullptr)
            makeManager();
        browser = std::make_unique<PresetBrowserComponent> (*manager);
        browser->setBounds (0, 0, boxWidth, boxHeight);
        browser->setVisible (true);
        browser->onBeforePresetLoad = [this] { calls.push_back ("before"); };
        browser->onPresetLoaded = [this] (const PresetInfo& p) { calls.push_back ("loaded(" + p.name.toStdString() + ")"); };
        browser->onPresetDoubleClicked = [this] (const PresetInfo& p) { calls.push_back ("double(" + p.name.toStdString() + ")"); };
        browser->onPresetSelected = [this] (const PresetInfo& p) { calls.push_back ("selected(" + p.name.toStdString() + ")"); };
        browser->getBody().openUrl = [this] (const juce::URL& url) { calls.push_back ("open(" + url.toString (false).toStdString() + ")"); };
        // Words recorded while the panel was being set up are dropped, so expectations start with
        // the test's own actions.
        calls.clear();
        return *browser;
    }

    // The panel was built on the base class's manager, so it goes here, while that manager still
    // exists.
    ~BrowserFixture() override { browser.reset(); }

    PresetBrowserComponent::Impl& body() { return browser->getBody(); }

    // The preset list's rows as "H:pack" and "P:preset".
    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        for (const auto& row : body().presetList.getRows())
            if (const auto* cell = dynamic_cast<const PresetCell*> (row.get()))
                out.push_back (cell->isPackHeader() ? "H:" + cell->getPack()->name.toStdString() : "P:" + cell->getPreset()->name.toStdString());
        return out;
    }

    std::vector<std::string> packCards()
    {
        std::vector<std::string> out;
        for (const auto& row : body().packList.getRows())
            if (const auto* cell = dynamic_cast<const PackCell*> (row.get()))
                out.push_back (cell->getPack()->name.toStdString());
        return out;
    }

    // Returns the first match in list order, or null when no listed row has the name. The list
    // owns the cell, so look it up again once the rows may have been rebuilt.
    PresetCell* presetRow (const juce::String& name)
    {
        for (const auto& row : body().presetList.getRows())
            if (auto* cell = dynamic_cast<PresetCell*> (row.get()))
                if (! cell->isPackHeader() && cell->getPreset()->name == name)
                    return cell;
        return nullptr;
    }

    // Sets the search field's text as typing does; the field tells its listener asynchronously.
    void typeSearch (const juce::String& text)
    {
        body().searchComponent.editor.setText (text, juce::sendNotification);
        // Runs the message loop until the filter has the text, for at most 2000 ms; the check
        // after it turns a timeout into a failure.
        pumpUntil ([&] { return body().filter.searchText == text; }, 2000);
        ASSERT_EQ (body().filter.searchText, text);
    }

    // Centre of a component, in the panel's coordinates (what MouseSynth takes).
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return browser->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    // Metadata with pack and preset entries, keyed as the library keys them.
    void writeLibraryMetadata (std::vector<std::pair<juce::String, juce::String>> packEntries,
                               std::vector<std::pair<juce::String, juce::String>> presetEntries)
    {
        juce::String json = "{\"packs\":{";
        // The slash is added to pack keys here, so callers pass bare folder names, while preset
        // keys go in as given. Values are inserted raw and must already be JSON: "Glitch" with
        // {"isUserPack":false} becomes "Glitch/":{"isUserPack":false}.
        for (size_t i = 0; i < packEntries.size(); ++i)
            json << (i > 0 ? "," : "") << "\"" << packEntries[i].first + "/" << "\":" << packEntries[i].second;
        json << "},\"presets\":{";
        for (size_t i = 0; i < presetEntries.size(); ++i)
            json << (i > 0 ? "," : "") << "\"" << presetEntries[i].first << "\":" << presetEntries[i].second;
        json << "}}";
        writeMetadata (json);
    }

    std::unique_ptr<PresetBrowserComponent> browser;
    std::vector<std::string> calls;
};
}
