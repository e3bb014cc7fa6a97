#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "preset_library/PresetBrowserComponent.h"
#include "preset_library/browser/ColourButton.h"
#include "preset_library/browser/ColourFilterPanel.h"
#include "preset_library/browser/ConfirmCancelPanel.h"
#include "preset_library/browser/SavePackSelectionOverlay.h"
#include "preset_library/browser/ScrollableList.h"
#include "preset_library/browser/SearchComponent.h"
#include "preset_library/browser/SvgButton.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

namespace plain_preset_manager::gui::presets
{
class PackCell;
class PresetCell;

// The body of the browser panel: a title strip with the search field and the preset buttons,
// the pack column, the preset list with sticky pack headers, the colour panels and the in-panel
// dialog. It follows the library as a listener: every database change rebuilds both lists, every
// change of the current preset moves the selection to it (unless the body itself loaded it from
// a row, so a clicked list does not jump). Message thread only.
class PresetBrowserComponent::Impl : public juce::Component,
                                     public PresetManager::Listener
{
public:
    using SvgButton = presets::SvgButton;
    using ColourButton = presets::ColourButton;
    using ColourFilterPanel = presets::ColourFilterPanel;
    using SearchComponent = presets::SearchComponent;
    using ConfirmCancelPanel = presets::ConfirmCancelPanel;
    using SavePackSelectionOverlay = presets::SavePackSelectionOverlay;
    using ScrollableList = presets::ScrollableList;
    using PackCell = presets::PackCell;
    using PresetCell = presets::PresetCell;

    Impl (PresetBrowserComponent& owner, PresetManager& manager);
    ~Impl() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void presetDatabaseChanged() override;
    void currentPresetChanged (const PresetInfo* preset) override;
    void presetDirtyStateChanged (bool) override {}

    static juce::Font getPresetFont (float height);
    static bool isHiddenBrowserPack (const PackInfo& pack);
    static juce::Colour getColourForTag (PresetColourTag tag) { return ColourButton::getColourForTag (tag); }

    void rebuildFilteredData();
    // A new search or colour filter: the rows rebuilt and shown from the top of the results.
    void applyFilterChange();
    void updateColourButtons();
    void rebuildPackRows();
    void rebuildPresetRows();
    void selectPack (const PackInfo* pack);
    int findPackIndexForCurrentReference() const;
    int findVisiblePresetRowForCurrentReference() const;
    void revealCurrentPresetReference();

    // The pack the pack column frames: the selected one, or the first listed one when the
    // selection points at a pack the column does not show.
    const PackInfo* selectedPackForCells() const;

    // A row's load: the preset becomes the selection; before, load, after (when it loaded); a
    // double click reports to the owner too. The first click of a double click has loaded the
    // preset already, so the double click only reports, unless that load failed.
    void loadPresetFromRow (const PresetInfo& preset, bool doubleClick);
    void selectPresetFromCell (const PresetInfo& preset);
    void deleteCurrentPreset();
    void showPresetColourPanel (const PresetInfo& preset, juce::Point<int> screenPoint);
    void setPresetColourTagForFile (const juce::File& file, PresetColourTag tag);
    void showReadOnlyWarning (const juce::String& name);
    // The eye of a pack card: runs after the click has returned, because the change rebuilds
    // the card that was clicked; the pack is found again by its folder.
    void togglePackActiveLater (const PackInfo& pack);

    // Flows that open dialogs or file choosers; built with the pack and save flows.
    // The save flow: a name prompt, then a pack card for each pack the user may write to, then
    // the save, after asking before a preset of the same name is replaced. Refused names, no
    // pack to save in and a failed save each say so in the dialog panel.
    void showSaveDialog();
    void savePresetWithOverwriteCheck (const juce::String& name, const juce::File& packFolder);
    // Why a preset may not take this (trimmed) name; empty when it may.
    juce::String whyPresetNameIsRefused (const juce::String& name) const;

    // Pack flows: each asks through the dialog panel or a file chooser, makes one library call
    // and says so when the library refused or failed. Work done after an answer finds its pack
    // again by folder, because the library may have rescanned in between.
    // `andThen` runs once the pack was created (a save that had no pack to go into goes on).
    void showCreatePackDialog (std::function<void()> andThen = {});
    void showRenamePackDialog (const PackInfo& pack);
    void deletePack (const PackInfo& pack);
    void choosePackImage (const PackInfo& pack);
    void exportPack (const PackInfo& pack);
    void importPacks();

    // Why a pack may not take this name (reserved, hidden by the browser, or taken by another
    // pack); empty when it may. `renamed` is the pack being renamed, null on create.
    juce::String whyPackNameIsRefused (const juce::String& name, const PackInfo* renamed) const;

    // What the browser asks of a file chooser.
    struct ChooserRequest
    {
        juce::String title;
        juce::File initialFileOrDirectory;
        juce::String patterns;
        int flags = 0;
    };
    // The chosen files, empty when the chooser was cancelled. Called at most once, on the
    // message thread, after the launch has returned.
    using ChooserAnswer = std::function<void (const juce::Array<juce::File>& files)>;
    // Every chooser of the browser opens through here. The default keeps a native chooser in
    // `fileChooser`; tests put their own in its place.
    std::function<void (const ChooserRequest&, ChooserAnswer)> launchChooser;

    // Opens a web page; the default asks the system's browser from a short thread of its own.
    std::function<void (const juce::URL&)> openUrl;
    static constexpr const char* shopAddress = "https://tovo.audio/shop/vortelle";

    PresetBrowserComponent& owner;
    PresetManager& manager;
    PresetFilter filter;
    plain_preset_manager::presets::FilteredPresetList filtered;
    std::vector<std::pair<const PackInfo*, int>> packHeaderRows;
    juce::String referencePresetId, referencePresetFile, referencePackFolder;
    bool isLoadingFromBrowser = false;

    SearchComponent searchComponent { *this };
    SvgButton importButton, createPackButton, shopButton, previousButton, nextButton, deleteButton, saveButton, randomButton,
        closeColourFilterButton;
    ColourButton colourFilterButton { "Colour filter", std::nullopt };
    ColourButton allColoursButton { "All colours", std::nullopt };
    std::array<ColourButton, 4> filterColourButtons { ColourButton { "Grey", PresetColourTag::grey },
                                                      ColourButton { "Yellow", PresetColourTag::yellow },
                                                      ColourButton { "Orange", PresetColourTag::orange },
                                                      ColourButton { "Red", PresetColourTag::red } };
    std::array<ColourButton, 4> presetColourButtons { ColourButton { "Preset grey", PresetColourTag::grey },
                                                      ColourButton { "Preset yellow", PresetColourTag::yellow },
                                                      ColourButton { "Preset orange", PresetColourTag::orange },
                                                      ColourButton { "Preset red", PresetColourTag::red } };
    juce::String colourEditFile;
    ColourFilterPanel colourFilterPanel, presetColourPanel;
    ConfirmCancelPanel confirmCancelPanel;
    SavePackSelectionOverlay savePackSelectionOverlay { *this };
    ScrollableList packList { 200, false };
    ScrollableList presetList { 44, true };
    int selectedPackIndex = 0;
    std::unique_ptr<juce::FileChooser> fileChooser;
    std::array<juce::Line<float>, 4> dividerLines;
    float navigationDividerX = 0.0f;

private:
    enum class Step { previous, next, random };
    void navigate (Step step);
    bool presetMatchesReference (const PresetInfo& preset) const;
    // The preset list's rows in order, a header as (pack, null); stops when `visit` returns true.
    void walkPresetRows (const std::function<bool (const PackInfo&, const PresetInfo*)>& visit) const;
    void showLoadFailure (const juce::String& name);
    void showNotWritten (const juce::String& what);
    // Whether the last library change was refused because the library's settings file is full.
    bool libraryIsFull() const;
    void layOutColourButtons (ColourFilterPanel& panel, juce::Button* const* buttons, int count);

    const PackInfo* findPackByFolder (const juce::File& folder) const;
    void askPresetName (const juce::String& initialText);
    void choosePackForPreset (const juce::String& name);
    void savePresetInto (const juce::String& name, const juce::File& packFolder, bool overwrite);
    // The save goes on with the name once a pack is made (an empty name: from the prompt).
    void showNoPackToSaveIn (const juce::String& presetName);

    // The last row load: which file, and whether it loaded.
    juce::String lastRowLoadFile;
    bool lastRowLoadSucceeded = false;

    // The pack flows' pieces.
    struct OwnImport;
    void showPackMessage (const juce::String& title, const juce::String& message);
    void showPackGone (const juce::String& name);
    void exportPackTo (const juce::File& folder, const juce::String& name, const juce::File& archive);
    PresetManager::ImportCallbacks makeImportCallbacks (std::shared_ptr<OwnImport> run);
    // Removes the work folders of this browser's own imports that have ended; another
    // instance's, and one still waiting for an answer, stay.
    void removeOwnWorkFolders();

    std::vector<std::shared_ptr<OwnImport>> ownImports;
    // Set while the body goes away: a question it can no longer show ends its import.
    bool closing = false;

};
}
