/*
 * Runs the body of the preset browser: toolbar, pack list, preset list, colour filter and the
 * questions asked before files change. The manager owns packs and presets; `filter` and the
 * manager's data pass through rebuildFilteredData() into the rows of both lists. The current
 * preset is remembered as strings (id, file path, pack folder) and not as a pointer, because a
 * library rescan ends the manager's objects. For the same reason, questions and file choosers,
 * whose answers come later, keep a folder, file or copy by value and look the pack up again or
 * check the disk before acting. Their callbacks hold a SafePointer and test it, since the browser
 * may be closed by then.
 */
#include "preset_library/browser/PresetBrowserImpl.h"

#include "PresetBrowserAssets.h"
#include "preset_library/browser/BrowserFont.h"
#include "preset_library/browser/PackCell.h"
#include "preset_library/browser/PresetCell.h"
#include "preset_library/LibraryFiles.h"
#include "preset_library/PackFiles.h"
#include "preset_library/PackNames.h"
#include "preset_library/PresetLibraryHelpers.h"

namespace plain_preset_manager::gui::presets
{
namespace
{
// Restores a flag on every way out, exceptions included.
struct ScopedFlag
{
    // `previous` is read before the body assigns the flag, so nested use puts back the outer value
    // and not simply false.
    ScopedFlag (bool& f, bool value) : flag (f), previous (f) { flag = value; }
    ~ScopedFlag() { flag = previous; }
    // A reference to the caller's own flag, which therefore has to outlive this object.
    bool& flag;
    const bool previous;
};

// Expands to two constructor arguments, data and byte count: BROWSER_ICON (Icon_Load_svg) becomes
// assets::Icon_Load_svg, (size_t) assets::Icon_Load_svgSize. An icon needs both symbols in the
// assets header under that naming.
#define BROWSER_ICON(name) assets::name, (size_t) assets::name##Size
}

// Sets up the widgets, then the hooks openUrl and launchChooser, then the click handlers, and
// fills the lists at the end. The click handlers capture a plain `this` because the buttons that
// hold them are members of this object and go with it; anything answered later uses a SafePointer
// instead.
PresetBrowserComponent::Impl::Impl (PresetBrowserComponent& o, PresetManager& m)
    : owner (o),
      manager (m),
      importButton ("Import presets", BROWSER_ICON (Icon_Load_svg)),
      createPackButton ("Create pack", BROWSER_ICON (Icon_CreateNew_svg)),
      shopButton ("Shop packs", BROWSER_ICON (Icon_Shop_svg)),
      previousButton ("Previous preset", BROWSER_ICON (Icon_Left_svg)),
      nextButton ("Next preset", BROWSER_ICON (Icon_Right_svg)),
      deleteButton ("Delete preset", BROWSER_ICON (Icon_Delete_svg)),
      saveButton ("Save preset", BROWSER_ICON (Icon_Save_svg)),
      randomButton ("Random preset", BROWSER_ICON (Icon_Random_svg)),
      closeColourFilterButton ("Close colour filter", BROWSER_ICON (Icon_Close_svg))
{
    // The same filter object goes to the manager for the lists and for previous, next and random,
    // so this setting governs stepping as well as what is shown.
    filter.onlyActivePacks = true;

    manager.addListener (this);
    // An opaque component must paint its whole area, as nothing is drawn behind it; the fillAll()
    // at the start of paint() keeps that promise.
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // Passing true also brings in clicks on nested children, which mouseDown() needs to close the
    // colour panel when a row or button elsewhere is clicked. A click on the body itself can
    // arrive twice; the second call finds the panel already hidden.
    addMouseListener (this, true);

    for (auto* b : { &importButton, &createPackButton, &shopButton, &previousButton, &nextButton, &deleteButton, &saveButton,
                     &randomButton, &closeColourFilterButton })
    {
        b->normalColour = juce::Colour (119, 119, 119);
        b->overColour = juce::Colours::white;
    }
    // Has to follow the loop above, which would paint this button grey again. With both colours
    // equal it looks the same hovered or not.
    shopButton.normalColour = shopButton.overColour = juce::Colour (0xff65ff82);
    colourFilterButton.colour = juce::Colour (119, 119, 119);

    // Children added later lie above earlier ones, so the lists go in here, ahead of the panels
    // that must cover them.
    for (auto* c : std::initializer_list<juce::Component*> { &searchComponent, &importButton, &createPackButton, &shopButton,
                                                              &previousButton, &nextButton, &deleteButton, &saveButton, &randomButton,
                                                              &colourFilterButton, &closeColourFilterButton, &packList, &presetList })
        addAndMakeVisible (c);

    colourFilterPanel.addAndMakeVisible (allColoursButton);
    for (auto& b : filterColourButtons)
        colourFilterPanel.addAndMakeVisible (b);
    for (auto& b : presetColourButtons)
        presetColourPanel.addAndMakeVisible (b);
    // addChildComponent() does not show the child, so these four start hidden. The overlay and the
    // dialog panel get the same bounds in resized(); the dialog is added last so that a question
    // appears above an open overlay.
    addChildComponent (colourFilterPanel);
    addChildComponent (presetColourPanel);
    addChildComponent (savePackSelectionOverlay);
    addChildComponent (confirmCancelPanel);

    importButton.setComponentID ("presetImportB");
    createPackButton.setComponentID ("presetCreateB");
    shopButton.setComponentID ("presetFakeShop");
    previousButton.setComponentID ("presetLefty");
    nextButton.setComponentID ("presetRighty");
    colourFilterButton.setComponentID ("presetFilterByC");
    randomButton.setComponentID ("presetRandomB");
    saveButton.setComponentID ("presetSaveB");
    deleteButton.setComponentID ("presetDeleteB");

    // Opening the browser may take a while, so it happens on a thread of its own and the message
    // thread goes on. The URL is captured by value because the caller's object is gone by the time
    // the thread runs.
    openUrl = [] (const juce::URL& url) { juce::Thread::launch ([url] { url.launchInDefaultBrowser(); }); };
    // Gives `answer` the chosen files, or an empty array on cancel. It is a replaceable function
    // object, so the pack methods go through it and never create a chooser themselves.
    launchChooser = [this] (const ChooserRequest& request, ChooserAnswer answer)
    {
        // One chooser at a time: a new one ends the previous one, whose answer never comes.
        fileChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFileOrDirectory, request.patterns, true, false, nullptr);
        // Inside the callback this pointer is just compared, as a mark of which chooser is
        // answering.
        auto* chooser = fileChooser.get();
        juce::Component::SafePointer<Impl> body (this);
        chooser->launchAsync (request.flags, [body, chooser, answer = std::move (answer)] (const juce::FileChooser& c)
        {
            // Copied before `answer` runs: the answer may open another chooser, which destroys
            // this one and `c` with it.
            const auto files = c.getResults();
            if (body == nullptr)
                return;
            answer (files);
            // The answer may have closed the browser or put a new chooser in `fileChooser`.
            // Without the comparison, the end of the old chooser would close the new one.
            if (body != nullptr && body->fileChooser.get() == chooser)
                body->fileChooser.reset();
        });
    };

    importButton.onClick = [this] { importPacks(); };
    createPackButton.onClick = [this] { showCreatePackDialog(); };
    shopButton.onClick = [this] { if (openUrl) openUrl (juce::URL (shopAddress)); };
    previousButton.onClick = [this] { navigate (Step::previous); };
    nextButton.onClick = [this] { navigate (Step::next); };
    randomButton.onClick = [this] { navigate (Step::random); };
    deleteButton.onClick = [this] { deleteCurrentPreset(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    // The open and close buttons share one slot in the toolbar, so the two handlers swap their
    // visibility together. Closing the panel leaves filter.colourTag as it is: the list stays
    // filtered until "all colours" clears the tag.
    closeColourFilterButton.onClick = [this]
    {
        colourFilterPanel.setVisible (false);
        colourFilterButton.setVisible (true);
        closeColourFilterButton.setVisible (false);
    };
    colourFilterButton.onClick = [this]
    {
        // Raised above its siblings, the search field included. The false argument leaves keyboard
        // focus where it is.
        colourFilterPanel.toFront (false);
        colourFilterPanel.setVisible (true);
        colourFilterButton.setVisible (false);
        closeColourFilterButton.setVisible (true);
    };
    allColoursButton.onClick = [this]
    {
        // An empty optional means no colour filter; there is no tag value that stands for "all".
        filter.colourTag.reset();
        applyFilterChange();
    };
    for (auto& b : filterColourButtons)
        b.onClick = [this, &b]
        {
            filter.colourTag = b.tag;
            applyFilterChange();
        };
    // The path is read at the moment of the click, so one set of buttons serves whichever preset
    // the panel was opened for. The File made here is separate from the string, which lets the
    // called method clear colourEditFile while it works. These buttons must carry a tag, as it is
    // dereferenced unchecked.
    for (auto& b : presetColourButtons)
        b.onClick = [this, &b] { setPresetColourTagForFile (juce::File (colourEditFile), *b.tag); };

    closeColourFilterButton.setVisible (false);

    rebuildFilteredData();
    updateColourButtons();
}

PresetBrowserComponent::Impl::~Impl()
{
    removeMouseListener (this);
    manager.removeListener (this);
    // Questions still open answer "cancel" while the body is whole; an import's question ends
    // its import instead of moving on to packs nobody will be asked about.
    closing = true;
    // Comes after `closing` is set, because dismissing runs the cancel callbacks. A SafePointer is
    // cleared in Component's own destructor, which runs later, so in those callbacks `body` is
    // still non-null and only the flag tells them that the browser is going.
    confirmCancelPanel.dismissAll();
    fileChooser.reset();
    // The cells were built with a reference to this object and to the manager's packs and presets,
    // so they are removed while the members are still alive.
    packList.clearRows();
    presetList.clearRows();
}

//==============================================================================
juce::Font PresetBrowserComponent::Impl::getPresetFont (float height) { return BrowserFont::get (height); }

// Goes by the pack's name alone. Both lists, the reference search and the check before saving ask
// this one method, so a hidden pack is left out of them by the same rule.
bool PresetBrowserComponent::Impl::isHiddenBrowserPack (const PackInfo& pack)
{
    return plain_preset_manager::presets::isPackNameTheBrowserHides (pack.name);
}

//==============================================================================
void PresetBrowserComponent::Impl::resized()
{
    const int W = getWidth(), H = getHeight();
    importButton.setBounds (125, 21, 20, 20);
    createPackButton.setBounds (160, 21, 20, 20);
    shopButton.setBounds (145, H - 40, 20, 20);

    // The toolbar strip is cut up from its right end. With W = 900 it spans x 235 to 883; delete
    // takes 858 to 883, save 812 to 837, random 766 to 791, the colour slot 720 to 745, next 662
    // to 687 and previous 616 to 641, which leaves E = 595.
    juce::Rectangle<int> strip (235, 18, juce::jmax (0, W - 252), 25);
    // Takes no more than the strip still has. In a narrow window the buttons cut last shrink to
    // zero width first, so the order of the calls is also the order of priority, with delete
    // keeping its room longest.
    const auto cut = [&strip] (int width) { return strip.removeFromRight (juce::jmin (width, strip.getWidth())); };
    deleteButton.setBounds (cut (25));
    cut (21);
    saveButton.setBounds (cut (25));
    cut (21);
    randomButton.setBounds (cut (25));
    cut (21);
    const auto colourSlot = cut (25);
    closeColourFilterButton.setBounds (colourSlot);
    colourFilterButton.setBounds (colourSlot);
    cut (21);
    cut (12);
    nextButton.setBounds (cut (25));
    cut (21);
    previousButton.setBounds (cut (25));
    cut (21);
    // A resize puts the filter back into its closed state, since the panel's place depends on the
    // button's. The chosen colour stays in force.
    closeColourFilterButton.setVisible (false);
    colourFilterButton.setVisible (true);
    colourFilterPanel.setVisible (false);

    // The arrows shrink after the cutting, so the strip still counts their full 25 pixels: with W
    // = 900, next goes from 662-687 to 666-683. The dividers below are worked out from these
    // smaller bounds.
    nextButton.setBounds (nextButton.getBounds().reduced (4));
    previousButton.setBounds (previousButton.getBounds().reduced (4));

    const int E = strip.getRight();
    // With E = 595 the search field starts at 12 + 223 = 235 and is 595 - 223 = 372 wide. When E
    // drops below 223 the width stays at zero instead of turning negative.
    searchComponent.setBounds (12 + juce::jmin (E, 223), 2, juce::jmax (0, E - 223), 58);

    // 180 to the left and 175 wide leaves a gap of 5 pixels before the button: with the button at
    // 720 the panel covers 540 to 715.
    colourFilterPanel.setBounds (colourFilterButton.getX() - 180, 10, 175, 44);
    juce::Button* filterButtons[] = { &allColoursButton, &filterColourButtons[0], &filterColourButtons[1], &filterColourButtons[2],
                                      &filterColourButtons[3] };
    layOutColourButtons (colourFilterPanel, filterButtons, 5);
    juce::Button* presetButtons[] = { &presetColourButtons[0], &presetColourButtons[1], &presetColourButtons[2], &presetColourButtons[3] };
    // This places the buttons for the size the panel has now; showPresetColourPanel() sizes the
    // panel and lays them out again each time it opens.
    layOutColourButtons (presetColourPanel, presetButtons, 4);

    // Ends at 68 + H - 126 = H - 58, two pixels above the line that paint() draws at H - 56 over
    // the "More Packs" footer. Change these numbers together.
    packList.setBounds (4, 68, 204, juce::jmax (0, H - 126));
    presetList.setBounds (230, 70, juce::jmax (0, W - 242), juce::jmax (0, H - 82));
    savePackSelectionOverlay.setBounds (presetList.getBounds());
    confirmCancelPanel.setBounds (presetList.getBounds());

    // Gives a vertical line halfway between two neighbours, with its height taken from the right
    // one. For save ending at 837 and delete starting at 858, integer division gives x = 847; with
    // an inset of 5 it runs from y = 23 to 38.
    const auto between = [] (const juce::Component& left, const juce::Component& right, int inset)
    {
        const float x = (float) ((left.getRight() + right.getX()) / 2);
        return juce::Line<float> (x, (float) (right.getY() + inset), x, (float) (right.getBottom() - inset));
    };
    // paint() relies on these positions in the array: 0 to 2 share one colour and 3, between the
    // arrows, has the other.
    dividerLines[0] = between (saveButton, deleteButton, 5);
    dividerLines[1] = between (randomButton, saveButton, 5);
    dividerLines[2] = between (colourFilterButton, randomButton, 5);
    dividerLines[3] = between (previousButton, nextButton, 2);
    navigationDividerX = (float) (nextButton.getRight() + colourFilterButton.getX()) / 2.0f;
}

// Slots are 35 wide and buttons 30, which leaves 5 pixels between them. In the 175 pixel panel the
// inner width is 167, so the fifth slot has just 27 left, yet its button still fits: it starts at
// 144 and ends at 174. Only a slot's position is used, not its size.
void PresetBrowserComponent::Impl::layOutColourButtons (ColourFilterPanel& panel, juce::Button* const* buttons, int count)
{
    auto area = panel.getLocalBounds().reduced (4, 8);
    for (int i = 0; i < count; ++i)
    {
        const auto slot = area.removeFromLeft (juce::jmin (35, area.getWidth()));
        buttons[i]->setBounds (slot.getX(), slot.getY(), 30, 30);
    }
}

void PresetBrowserComponent::Impl::paint (juce::Graphics& g)
{
    const int H = getHeight();
    auto area = getLocalBounds().toFloat();
    // Two pixels in from each edge, so 900 becomes 896; the limits stop a tiny window from giving
    // a negative size.
    area = { 2.0f, 2.0f, juce::jmax (0.0f, area.getWidth() - 4.0f), juce::jmax (0.0f, area.getHeight() - 4.0f) };

    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (area, 8.0f);

    const juce::Colour lineGrey (90, 90, 90), textGrey (184, 184, 184);
    g.setColour (lineGrey);
    g.drawLine (area.getX(), 60.0f, area.getRight(), 60.0f, 2.0f);
    g.drawLine (220.0f, area.getY(), 220.0f, area.getBottom(), 2.0f);
    // Drawn after the two lines so that its 8 pixel stroke covers their ends at the border.
    g.drawRoundedRectangle (area, 12.0f, 8.0f);

    g.setColour (textGrey);
    g.setFont (getPresetFont (32.0f));
    g.drawText ("Packs", juce::Rectangle<int> (28, 4, 78, 56), juce::Justification::centred, false);
    g.setFont (getPresetFont (21.0f));
    g.drawText ("More Packs", juce::Rectangle<int> (25, H - 50, 125, 40), juce::Justification::centred, false);

    g.setColour (lineGrey);
    g.drawLine (0.0f, (float) (H - 56), 220.0f, (float) (H - 56), 2.0f);
    // Runs the full height of the toolbar, unlike the short dividers, and sets the arrows apart
    // from the colour and save tools.
    g.drawLine (navigationDividerX, 0.0f, navigationDividerX, 60.0f, 2.0f);
    g.drawLine (dividerLines[3], 2.0f);

    g.setColour (textGrey);
    for (int i = 0; i < 3; ++i)
        g.drawLine (dividerLines[(size_t) i], 2.0f);
}

void PresetBrowserComponent::Impl::mouseDown (const juce::MouseEvent& e)
{
    if (! presetColourPanel.isVisible())
        return;
    // The event may come from any nested child, with a position relative to that child, so it is
    // converted before it is compared with the panel's bounds.
    const auto p = e.getEventRelativeTo (this).getPosition();
    // A click inside the panel is left to its colour buttons. Clearing colourEditFile here as well
    // would lose the file that their handler is about to read.
    if (! presetColourPanel.getBounds().contains (p))
    {
        presetColourPanel.setVisible (false);
        colourEditFile.clear();
    }
}

//==============================================================================
void PresetBrowserComponent::Impl::presetDatabaseChanged()
{
    // The filtered list, the cells and packHeaderRows all refer to the manager's objects, so they
    // are renewed as soon as the library has changed.
    rebuildFilteredData();
    // Packs made, renamed or removed while the save overlay is open change its cards.
    if (savePackSelectionOverlay.isVisible())
        savePackSelectionOverlay.rebuildPackCards();
}

void PresetBrowserComponent::Impl::currentPresetChanged (const PresetInfo* preset)
{
    // With no preset the old reference stays, so the last highlighted row remains marked.
    if (preset != nullptr)
    {
        referencePresetId = preset->presetId;
        referencePresetFile = preset->file.getFullPathName();
        const auto& packs = manager.getPacks();
        if (preset->packIndex >= 0 && preset->packIndex < (int) packs.size())
            referencePackFolder = packs[(size_t) preset->packIndex].folder.getFullPathName();
    }

    // isLoadingFromBrowser is up while loadPresetFromRow() runs. Revealing would then rebuild the
    // rows, including the one being handled, and scroll the list under the mouse, so a repaint has
    // to do. Loads from elsewhere, the arrow buttons included, scroll to the preset.
    if (! isLoadingFromBrowser)
        revealCurrentPresetReference();
    else
    {
        packList.repaint();
        presetList.repaint();
        repaint();
    }
}

//==============================================================================
void PresetBrowserComponent::Impl::rebuildFilteredData()
{
    // `filtered` must be renewed before the rows, because walkPresetRows() reads it together with
    // the manager's packs.
    filtered = manager.getFilteredPresets (filter);
    const int packCount = (int) manager.getPacks().size();
    // Keeps the index within the manager's pack list after packs have gone: index 6 with five
    // packs becomes 4, and with fewer than two packs it becomes 0. The index counts hidden packs
    // too, so it is not a row number in the pack list.
    if (packCount < 2 || selectedPackIndex < 0)
        selectedPackIndex = 0;
    else
        selectedPackIndex = juce::jmin (selectedPackIndex, packCount - 1);

    rebuildPackRows();
    rebuildPresetRows();
    updateColourButtons();
    repaint();
}

// A new filter starts the list at the top. A plain library change goes straight to
// rebuildFilteredData(), without this jump.
void PresetBrowserComponent::Impl::applyFilterChange()
{
    rebuildFilteredData();
    presetList.setViewPosition (0, 0);
}

void PresetBrowserComponent::Impl::updateColourButtons()
{
    // The toggle states follow from `filter` and are never the source of it, so they are set
    // without notification; otherwise setting one could count as a click.
    allColoursButton.setToggleState (! filter.colourTag.has_value(), juce::dontSendNotification);
    // The has_value() test matters because two empty optionals compare equal: a button without a
    // tag would light up whenever no filter is set.
    for (auto& b : filterColourButtons)
        b.setToggleState (filter.colourTag.has_value() && b.tag == filter.colourTag, juce::dontSendNotification);
    colourFilterButton.tag = filter.colourTag;
    colourFilterButton.setToggleState (filter.colourTag.has_value(), juce::dontSendNotification);
    colourFilterButton.repaint();
}

// Inactive packs keep their card here, though the preset list drops them, so that they can be
// shown again. Since some packs are skipped, a row number must not be used as a pack index.
void PresetBrowserComponent::Impl::rebuildPackRows()
{
    packList.clearRows();
    const auto& initName = manager.getOptions().initPresetName;
    for (const auto& pack : manager.getPacks())
        if (pack.name.isNotEmpty() && ! isHiddenBrowserPack (pack) && ! pack.name.equalsIgnoreCase (initName))
            packList.addRow<PackCell> (*this, pack);
    packList.sizeContentToRows();
}

// The one place that decides which rows the preset list has and in what order. The visitor gets a
// null preset for a pack's header, then that pack's presets, and returns true to stop. Building
// rows and finding a row both count calls of this walk, which keeps their numbers in step.
void PresetBrowserComponent::Impl::walkPresetRows (const std::function<bool (const PackInfo&, const PresetInfo*)>& visit) const
{
    const auto& packs = manager.getPacks();
    const auto& initName = manager.getOptions().initPresetName;
    // The filtered presets come pack by pack, in the packs' order: one pass over both.
    auto next = filtered.presets.begin();
    for (size_t packIndex = 0; packIndex < packs.size(); ++packIndex)
    {
        // Also steps over the presets of packs that an earlier round left with `continue`, as well
        // as any with a negative index. Without it one skipped pack would block the packs after
        // it.
        while (next != filtered.presets.end() && (*next)->packIndex < (int) packIndex)
            ++next;
        // [next, end) is this pack's share. With presets from packs 0, 0 and 2, pack 0 gets two,
        // pack 1 an empty range, and pack 2 the last one.
        auto end = next;
        while (end != filtered.presets.end() && (*end)->packIndex == (int) packIndex)
            ++end;

        const auto& pack = packs[packIndex];
        if (isHiddenBrowserPack (pack) || ! pack.isActive)
            continue;

        // A colour filter alone keeps packs without matches as bare headers; a search does not.
        if (next == end && filter.searchText.isNotEmpty())
            continue;

        // The pack named like the initial preset gets no header row, but its presets are still
        // listed.
        if (! pack.name.equalsIgnoreCase (initName) && visit (pack, nullptr))
            return;
        for (auto it = next; it != end; ++it)
            if (visit (pack, *it))
                return;
    }
}

void PresetBrowserComponent::Impl::rebuildPresetRows()
{
    // The cells and the header table are cleared together, because both refer to packs that may
    // have been replaced since the last build.
    presetList.clearRows();
    packHeaderRows.clear();
    int n = 0;
    // `n` is the row about to be added, headers counted. If the first pack has three presets, its
    // header is row 0, the presets are 1 to 3, and the next header is row 4; selectPack() scrolls
    // by these numbers.
    walkPresetRows ([this, &n] (const PackInfo& pack, const PresetInfo* preset)
    {
        if (preset == nullptr)
        {
            packHeaderRows.emplace_back (&pack, n);
            presetList.addRow<PresetCell> (*this, pack);
        }
        else
        {
            presetList.addRow<PresetCell> (*this, *preset);
        }
        ++n;
        return false;
    });
    presetList.sizeContentToRows();
}

// Either the id or the full path is enough, so a preset is still found after its file moved but
// kept its id. The isNotEmpty() tests stop an empty reference from matching presets that have no
// id.
bool PresetBrowserComponent::Impl::presetMatchesReference (const PresetInfo& preset) const
{
    return (referencePresetId.isNotEmpty() && referencePresetId == preset.presetId)
        || (referencePresetFile.isNotEmpty() && referencePresetFile == preset.file.getFullPathName());
}

// Looks in two rounds, because copies in several packs may share an id: first in the remembered
// folder, then in any visible pack, first match wins. The remembered folder counts only if it
// still holds a match. Returns -1 when no pack does.
int PresetBrowserComponent::Impl::findPackIndexForCurrentReference() const
{
    const auto& packs = manager.getPacks();
    const auto holdsMatch = [this] (const PackInfo& pack)
    {
        return std::any_of (pack.presets.begin(), pack.presets.end(), [this] (const PresetInfo& p) { return presetMatchesReference (p); });
    };

    if (referencePackFolder.isNotEmpty())
        for (size_t i = 0; i < packs.size(); ++i)
            if (! isHiddenBrowserPack (packs[i]) && packs[i].folder.getFullPathName() == referencePackFolder && holdsMatch (packs[i]))
                return (int) i;

    for (size_t i = 0; i < packs.size(); ++i)
        if (! isHiddenBrowserPack (packs[i]) && holdsMatch (packs[i]))
            return (int) i;
    return -1;
}

int PresetBrowserComponent::Impl::findVisiblePresetRowForCurrentReference() const
{
    // With nothing to compare, the walk could not match any row.
    if (referencePresetId.isEmpty() && referencePresetFile.isEmpty())
        return -1;

    int row = 0, found = -1;
    walkPresetRows ([this, &row, &found] (const PackInfo&, const PresetInfo* preset)
    {
        if (preset != nullptr && presetMatchesReference (*preset))
        {
            found = row;
            return true;
        }
        // Counted after the test, so `found` is the matching row itself: under a header in row 0,
        // the first preset is row 1.
        ++row;
        return false;
    });
    return found;
}

void PresetBrowserComponent::Impl::revealCurrentPresetReference()
{
    if (referencePresetId.isEmpty() && referencePresetFile.isEmpty())
        return;

    // If no visible pack holds the preset, the earlier selection stays.
    if (const int i = findPackIndexForCurrentReference(); i >= 0)
        selectedPackIndex = i;
    rebuildPresetRows();
    // A preset that the search or colour filter keeps out of the list has no row; the list then
    // stays where it is.
    if (const int r = findVisiblePresetRowForCurrentReference(); r >= 0)
        presetList.scrollToPresetRow (r);
    packList.repaint();
    presetList.repaint();
    repaint();
}

void PresetBrowserComponent::Impl::selectPack (const PackInfo* pack)
{
    if (pack == nullptr || ! pack->isActive)
        return;
    const auto& packs = manager.getPacks();
    // Compared by address, so `pack` has to be an element of the manager's own list. A copy, or a
    // pointer from before a rescan, is not found and the call does nothing.
    const auto found = std::find_if (packs.begin(), packs.end(), [pack] (const PackInfo& p) { return &p == pack; });
    if (found == packs.end())
        return;

    selectedPackIndex = (int) std::distance (packs.begin(), found);
    // A search may have dropped this pack's header. Then no entry matches, the selection still
    // moves to the pack, and the list does not scroll.
    for (const auto& [headerPack, row] : packHeaderRows)
        if (headerPack == pack && row >= 0)
        {
            // Headers and presets share one row height, so a header in row 12 lies at 12 *
            // rowHeight.
            presetList.setViewPosition (presetList.getViewPositionX(), row * presetList.rowHeight);
            presetList.applyRowBounds();
            break;
        }
    packList.repaint();
    presetList.repaint();
    repaint();
}

// The pack to show as selected. If selectedPackIndex is out of range or stands for a pack that has
// no card, the first listed pack is used, and null if there is none. Activity is not asked, so an
// inactive pack can be returned. The pointer lasts until the next rescan.
const PackInfo* PresetBrowserComponent::Impl::selectedPackForCells() const
{
    const auto& packs = manager.getPacks();
    const auto& initName = manager.getOptions().initPresetName;
    const auto listed = [&] (const PackInfo& p) { return ! isHiddenBrowserPack (p) && ! p.name.equalsIgnoreCase (initName); };
    if (selectedPackIndex >= 0 && selectedPackIndex < (int) packs.size() && listed (packs[(size_t) selectedPackIndex]))
        return &packs[(size_t) selectedPackIndex];
    for (const auto& p : packs)
        if (listed (p))
            return &p;
    return nullptr;
}

//==============================================================================
void PresetBrowserComponent::Impl::navigate (Step step)
{
    if (owner.onBeforePresetLoad)
        owner.onBeforePresetLoad();

    // Asked so that a failed step can be told apart from an empty list: with no preset matching
    // the filter nothing is said, otherwise a message appears.
    const bool anything = ! manager.getFilteredPresets (filter).presets.empty();
    bool ok = false;
    switch (step)
    {
        case Step::previous: ok = manager.loadPreviousPreset (filter); break;
        case Step::next: ok = manager.loadNextPreset (filter); break;
        case Step::random: ok = manager.loadRandomPreset (filter); break;
    }

    if (ok)
    {
        if (const auto* current = manager.getCurrentPreset(); current != nullptr && owner.onPresetLoaded)
        {
            // A copy, because the callback may rescan the library and so end the manager's current
            // preset.
            const auto loaded = *current;
            owner.onPresetLoaded (loaded);
        }
    }
    else if (anything)
    {
        showLoadFailure ({});
    }
}

// A double click comes as a plain click followed by a call with doubleClick set. If the first
// click loaded this very file, the second call skips the load and just reports the double click;
// if it failed, the load is tried again.
void PresetBrowserComponent::Impl::loadPresetFromRow (const PresetInfo& rowPreset, bool doubleClick)
{
    // A copy: the callbacks may rescan the library, which ends the row's preset.
    const auto preset = rowPreset;
    const auto path = preset.file.getFullPathName();

    selectPresetFromCell (preset);

    const bool firstClickLoadedIt = doubleClick && lastRowLoadSucceeded && lastRowLoadFile == path;
    if (! firstClickLoadedIt)
    {
        // Stays up for the whole block, so it also covers notices that the callbacks before and
        // after the load set off.
        ScopedFlag loading (isLoadingFromBrowser, true);
        lastRowLoadFile = path;
        // Lowered before the load, so leaving early does not make the next click believe that this
        // file was loaded.
        lastRowLoadSucceeded = false;

        if (owner.onBeforePresetLoad)
            owner.onBeforePresetLoad();

        // Looked up again, because onBeforePresetLoad may have rescanned the library. If the
        // preset is no longer listed, the copy is passed on and the manager decides.
        const auto* entry = manager.findPresetByFile (preset.file);
        const bool ok = manager.loadPreset (entry != nullptr ? *entry : preset);
        lastRowLoadSucceeded = ok;

        if (ok)
        {
            if (owner.onPresetLoaded)
                owner.onPresetLoaded (preset);
        }
        else
        {
            showLoadFailure (preset.name);
        }
    }

    if (doubleClick)
    {
        // A double click ends this click sequence: the next click loads again.
        lastRowLoadFile.clear();
        lastRowLoadSucceeded = false;
        if (owner.onPresetDoubleClicked)
            owner.onPresetDoubleClicked (preset);
    }
}

void PresetBrowserComponent::Impl::showLoadFailure (const juce::String& name)
{
    const auto what = name.isNotEmpty() ? "\"" + name + "\"" : juce::String ("The preset");
    confirmCancelPanel.showInfo ("Preset not loaded", what + " could not be loaded: the file is missing or unreadable.", {}, "ok");
}

// Stores the reference and marks the row before anything is loaded, so the highlight follows the
// click even when the load then fails.
void PresetBrowserComponent::Impl::selectPresetFromCell (const PresetInfo& preset)
{
    referencePresetId = preset.presetId;
    referencePresetFile = preset.file.getFullPathName();
    const auto& packs = manager.getPacks();
    // An index outside the list clears the folder, so findPackIndexForCurrentReference() does not
    // start from the folder of an earlier selection.
    if (preset.packIndex >= 0 && preset.packIndex < (int) packs.size())
        referencePackFolder = packs[(size_t) preset.packIndex].folder.getFullPathName();
    else
        referencePackFolder.clear();

    if (preset.packIndex >= 0)
        selectedPackIndex = preset.packIndex;

    if (owner.onPresetSelected)
        owner.onPresetSelected (preset);

    packList.repaint();
    presetList.repaint();
    repaint();
}

//==============================================================================
void PresetBrowserComponent::Impl::showReadOnlyWarning (const juce::String& name)
{
    confirmCancelPanel.showInfo ("Read-only preset content", "\"" + name + "\" is read-only and cannot be modified or deleted.", {}, "cancel");
}

// Picks its target in three steps: the referenced file, then the referenced id, then the manager's
// current preset. The `target == nullptr` tests in the loops keep the first match, as the loops
// run on to the end.
void PresetBrowserComponent::Impl::deleteCurrentPreset()
{
    const PresetInfo* target = nullptr;
    const auto& packs = manager.getPacks();

    // The exact file first: an imported copy may carry the same id in an earlier pack.
    if (referencePresetFile.isNotEmpty())
        for (const auto& pack : packs)
            for (const auto& p : pack.presets)
                if (target == nullptr && p.file.getFullPathName() == referencePresetFile)
                    target = &p;
    if (target == nullptr && referencePresetId.isNotEmpty())
        for (const auto& pack : packs)
            for (const auto& p : pack.presets)
                if (target == nullptr && p.presetId == referencePresetId)
                    target = &p;
    if (target == nullptr)
        target = manager.getCurrentPreset();
    if (target == nullptr)
        return;

    if (! target->file.existsAsFile())
        return;

    if (manager.isProtectedPreset (*target))
    {
        showReadOnlyWarning (target->name);
        return;
    }

    // File and name are copied, since the answer comes later and a rescan in between would end
    // `target`.
    const auto file = target->file;
    const auto name = target->name;
    juce::Component::SafePointer<Impl> body (this);
    confirmCancelPanel.showConfirm ("Delete preset " + name, "Are you sure you want to delete this preset?", "delete",
                                    [body, file, name]
                                    {
                                        if (body == nullptr)
                                            return;
                                        const bool deleted = file.deleteFile();
                                        // Rescans whether or not the file went, so the lists show
                                        // what is on disk. Listeners run during the rescan and may
                                        // close the browser, hence the second test of `body`.
                                        body->manager.reloadDatabase();
                                        if (body != nullptr && (! deleted || file.exists()))
                                            body->confirmCancelPanel.showInfo ("Preset not deleted",
                                                                               "\"" + name + "\" could not be deleted: the file or its folder is write-protected.",
                                                                               {}, "ok");
                                    },
                                    {});
}

// Tells why the last edit was refused, so ask it straight after a failed edit and before another
// one is made.
bool PresetBrowserComponent::Impl::libraryIsFull() const
{
    return manager.lastEditRefusal() == PresetManager::EditRefusal::full;
}

void PresetBrowserComponent::Impl::showNotWritten (const juce::String& what)
{
    if (libraryIsFull())
        confirmCancelPanel.showInfo ("Library not changed", what + " could not be saved: the library's settings file holds as many entries as it can. It was left as it is.", {}, "ok");
    else
        confirmCancelPanel.showInfo ("Library not changed", what + " could not be saved: the library's settings file cannot be read or written (check its permissions); it was left as it is.", {}, "ok");
}

void PresetBrowserComponent::Impl::showPresetColourPanel (const PresetInfo& preset, juce::Point<int> screenPoint)
{
    colourEditFile = preset.file.getFullPathName();
    const auto p = getLocalPoint (nullptr, screenPoint);
    // The panel's right edge sits at the click and its middle at the click's height: a click at
    // (400, 300) gives x 252 to 400 and y 277 to 323. It is then moved to stay at least 8 pixels
    // inside the browser.
    const auto bounds = juce::Rectangle<int> (p.x - 148, p.y - 23, 148, 46).constrainedWithin (getLocalBounds().reduced (8));
    presetColourPanel.setBounds (bounds);

    // 148 less 4 on each side is 140, exactly four slots of 35.
    auto area = presetColourPanel.getLocalBounds().reduced (4, 8);
    for (auto& b : presetColourButtons)
    {
        const auto slot = area.removeFromLeft (juce::jmin (35, area.getWidth()));
        b.setBounds (slot.getX(), slot.getY(), 30, 30);
        b.setToggleState (b.tag == preset.colourTag, juce::dontSendNotification);
    }
    presetColourPanel.toFront (false);
    presetColourPanel.setVisible (true);
}

void PresetBrowserComponent::Impl::setPresetColourTagForFile (const juce::File& file, PresetColourTag tag)
{
    if (file == juce::File())
        return;

    const PresetInfo* target = manager.findPresetByFile (file);
    // The panel closes and forgets its file before the result is known, so it also goes away when
    // the preset has left the library meanwhile.
    presetColourPanel.setVisible (false);
    colourEditFile.clear();
    if (target != nullptr && ! manager.setPresetColourTag (*target, tag))
        showNotWritten ("The preset's colour tag");
}

// The change is posted, because it can rebuild the cards, among them the one whose click is still
// being handled. The new state is fixed at the click, so two quick clicks ask for the same state
// twice instead of undoing each other.
void PresetBrowserComponent::Impl::togglePackActiveLater (const PackInfo& pack)
{
    juce::Component::SafePointer<Impl> body (this);
    const auto folder = pack.folder;
    const bool newState = ! pack.isActive;
    juce::MessageManager::callAsync ([body, folder, newState]
    {
        if (body == nullptr)
            return;
        for (const auto& p : body->manager.getPacks())
            if (p.folder == folder)
            {
                if (! body->manager.setPackActive (p, newState))
                    body->showNotWritten (newState ? "Showing the pack" : "Hiding the pack");
                // Leaves the loop at once: setPackActive() may have renewed the list being walked,
                // so `p` and the iterators must not be used again.
                return;
            }
    });
}
//==============================================================================
const PackInfo* PresetBrowserComponent::Impl::findPackByFolder (const juce::File& folder) const
{
    for (const auto& pack : manager.getPacks())
        if (pack.folder == folder)
            return &pack;
    return nullptr;
}

// Returns the reason as a full sentence, or an empty string when the name is accepted. Case and
// outer spaces do not count against the initial name: if that is "Init", then " INIT " is refused
// too.
juce::String PresetBrowserComponent::Impl::whyPresetNameIsRefused (const juce::String& name) const
{
    const auto& initName = manager.getOptions().initPresetName;
    if (initName.isNotEmpty() && name.trim().equalsIgnoreCase (initName.trim()))
        return "\"" + name + "\" is reserved for the initial preset.";
    if (name == "." || name == "..")
        return "\"" + name + "\" cannot be used as a preset name.";
    return {};
}

void PresetBrowserComponent::Impl::showSaveDialog()
{
    // Saving starts over from the name, so an overlay still open for an earlier name is closed
    // first.
    savePackSelectionOverlay.hide();
    // One name prompt at a time: a second press of "save" while it waits adds nothing.
    if (confirmCancelPanel.isVisible() && confirmCancelPanel.isTextInputMode() && confirmCancelPanel.getTitle() == "Save preset")
        return;

    const auto& packs = manager.getPacks();
    // Checked before the prompt, so nobody types a name that has nowhere to go. The overlay's
    // openFor() is asked again later, as packs can change in between.
    const bool anyPackToSaveIn = std::any_of (packs.begin(), packs.end(), [this] (const PackInfo& pack)
                                              { return ! isHiddenBrowserPack (pack) && ! manager.isProtectedPack (pack); });
    if (! anyPackToSaveIn)
    {
        showNoPackToSaveIn ({});
        return;
    }
    askPresetName ({});
}

// First step of the save: the trimmed text goes to choosePackForPreset(), which either brings this
// prompt back with the refused name or opens the pack overlay.
void PresetBrowserComponent::Impl::askPresetName (const juce::String& initialText)
{
    juce::Component::SafePointer<Impl> body (this);
    confirmCancelPanel.showTextInput ("Save preset", "Preset name", initialText, "continue",
                                      [body] (const juce::String& text)
                                      {
                                          if (body != nullptr)
                                              body->choosePackForPreset (text.trim());
                                      },
                                      {});
}

void PresetBrowserComponent::Impl::choosePackForPreset (const juce::String& name)
{
    if (name.isEmpty())
        return;

    if (const auto why = whyPresetNameIsRefused (name); why.isNotEmpty())
    {
        // The prompt comes back with the refused name, so the user edits rather than retypes.
        juce::Component::SafePointer<Impl> body (this);
        confirmCancelPanel.showInfo ("Choose another name", why, [body, name] { if (body != nullptr) body->askPresetName (name); }, "ok");
        return;
    }

    // The packs may have changed while the prompt was open.
    if (! savePackSelectionOverlay.openFor (name))
        showNoPackToSaveIn (name);
}

// `presetName` is empty when the save had not yet asked for one. After the pack is made, the flow
// goes on at the prompt in that case, or at the choice of pack if the name is already known.
void PresetBrowserComponent::Impl::showNoPackToSaveIn (const juce::String& presetName)
{
    juce::Component::SafePointer<Impl> body (this);
    confirmCancelPanel.showConfirm ("No pack to save in",
                                    "Presets are saved in your own packs. Create one first?", "create",
                                    [body, presetName]
                                    {
                                        if (body == nullptr)
                                            return;
                                        // With the new pack the save goes on where it stopped.
                                        body->showCreatePackDialog ([body, presetName]
                                        {
                                            if (body == nullptr)
                                                return;
                                            if (presetName.isEmpty())
                                                body->askPresetName ({});
                                            else
                                                body->choosePackForPreset (presetName);
                                        });
                                    },
                                    {});
}

void PresetBrowserComponent::Impl::savePresetWithOverwriteCheck (const juce::String& name, const juce::File& packFolder)
{
    const auto* pack = findPackByFolder (packFolder);
    // A pack that is no longer listed is handed on all the same, because savePresetInto() holds
    // the message for that case.
    if (pack == nullptr)
    {
        savePresetInto (name, packFolder, false);
        return;
    }

    if (manager.isProtectedPack (*pack))
    {
        showReadOnlyWarning (pack->name);
        return;
    }

    // Overwriting needs a yes, and just that answer passes true. The callback keeps the folder and
    // not `pack`, which may not last until the answer.
    if (manager.presetExistsInPack (name, *pack))
    {
        juce::Component::SafePointer<Impl> body (this);
        confirmCancelPanel.showConfirm ("Overwrite preset",
                                        "The preset \"" + name + "\" already exists in this pack. Do you want to overwrite it?", "continue",
                                        [body, name, packFolder]
                                        {
                                            if (body != nullptr)
                                                body->savePresetInto (name, packFolder, true);
                                        },
                                        {});
        return;
    }

    savePresetInto (name, packFolder, false);
}

void PresetBrowserComponent::Impl::savePresetInto (const juce::String& name, const juce::File& packFolder, bool overwrite)
{
    // Looked up afresh, as an overwrite question may have been open since the last look.
    const auto* pack = findPackByFolder (packFolder);
    // A folder removed behind the library's back (another instance, a file manager) is not
    // made again by the save: the pack is gone, and the lists are brought up to date.
    if (pack == nullptr || ! packFolder.isDirectory())
    {
        confirmCancelPanel.showInfo ("Preset not saved",
                                     "The pack \"" + packFolder.getFileName() + "\" no longer exists.", {}, "ok");
        // A rescan is needed when the list still shows a pack whose folder has gone. If the pack
        // is not listed either, the list is already right.
        if (pack != nullptr)
            manager.reloadDatabase();
        return;
    }

    // The save rescans the library, which ends `pack`.
    const auto packName = pack->name;
    if (! manager.savePreset (name, *pack, overwrite))
        confirmCancelPanel.showInfo ("Preset not saved",
                                     "The pack \"" + packName + "\" cannot be written to.", {}, "ok");
}

//==============================================================================
namespace
{
using plain_preset_manager::presets::childFile;
using plain_preset_manager::presets::existsNoFollow;
using plain_preset_manager::presets::isFolderNoFollow;
using plain_preset_manager::presets::sanitiseFileName;

// Used with a star in front as the chooser pattern, "*.ztovo", and as it stands to name the
// proposed export file.
constexpr const char* archiveExtension = ".ztovo";

juce::String quoted (const juce::String& text) { return "\"" + text + "\""; }
}

// One import this browser started: the folder it unpacks into, and the question it waits on
// (expired when none is open).
struct PresetBrowserComponent::Impl::OwnImport
{
    // Filled through onWorkFolder while the import runs; removeOwnWorkFolders() deletes what is
    // left of them.
    juce::Array<juce::File> workFolders;
    // Watches the answer holder made in askOverwrite. The holder lives in the posted message and
    // then in the dialog's two callbacks, so this expires by itself once the question is over, and
    // no flag has to be reset.
    std::weak_ptr<void> openQuestion;
    // Counts rejected packs, skipped packs and overwrite questions. Zero after a failed start
    // means the user has been told nothing yet.
    int reports = 0;
};

void PresetBrowserComponent::Impl::showPackMessage (const juce::String& title, const juce::String& message)
{
    confirmCancelPanel.showInfo (title, message, {}, "ok");
}

void PresetBrowserComponent::Impl::showPackGone (const juce::String& name)
{
    showPackMessage ("Pack not found", quoted (name) + " no longer exists on disk. The list has been refreshed.");
    // After the click that found it has returned: the rescan rebuilds the card that was clicked.
    juce::MessageManager::callAsync ([body = juce::Component::SafePointer<Impl> (this)]
    {
        if (body != nullptr)
            body->manager.reloadDatabase();
    });
}

// Returns the reason, or an empty string when the name is free. `renamed` is the pack being
// renamed, or null for a new one; its own folder does not count as a clash, so changing "Bass" to
// "bass" is not stopped by the pack itself.
juce::String PresetBrowserComponent::Impl::whyPackNameIsRefused (const juce::String& name, const PackInfo* renamed) const
{
    const auto trimmed = name.trim();
    if (trimmed == "." || trimmed == "..")
        return quoted (trimmed) + " cannot be a pack name. Please choose another one.";

    const auto& options = manager.getOptions();
    // Both the typed name and the folder name made from it are tested, since cleaning the text for
    // the disk can turn a free name into a reserved one.
    const auto folderName = sanitiseFileName (trimmed);
    for (const auto& candidate : { trimmed, folderName })
        if (plain_preset_manager::presets::isReservedPackName (candidate, options.initPresetName)
            || plain_preset_manager::presets::indexOfPackNameIgnoreCase (options.protectedPackNames, candidate) >= 0)
            return quoted (trimmed) + " is a reserved name. Please choose another one.";

    const auto renamedFolder = renamed != nullptr ? renamed->folder : juce::File();
    // Folder names are compared, not pack names, because two packs cannot share a folder. Case is
    // ignored, so the answer is the same on file systems that tell case apart and on those that do
    // not.
    for (const auto& p : manager.getPacks())
        if (p.folder != renamedFolder && p.folder.getFileName().equalsIgnoreCase (folderName))
            return "A pack named " + quoted (p.name) + " already exists. Please choose another name.";

    // A folder the browser does not list (or a file) may hold the name too.
    const auto target = childFile (options.presetsFolder, folderName);
    if (target != juce::File() && target != renamedFolder && existsNoFollow (target))
        return "The presets folder already holds an item named " + quoted (folderName) + ". Please choose another name.";
    return {};
}

// `andThen` runs only once the pack has been made; cancel, a refused name or a failed write ends
// the chain there. The save uses it to pick up where it stopped for want of a pack.
void PresetBrowserComponent::Impl::showCreatePackDialog (std::function<void()> andThen)
{
    juce::Component::SafePointer<Impl> body (this);
    confirmCancelPanel.showTextInput ("Create preset pack", "Type the pack name", {}, "create",
                                      [body, andThen = std::move (andThen)] (const juce::String& text)
                                      {
                                          if (body == nullptr || text.isEmpty())
                                              return;
                                          if (const auto why = body->whyPackNameIsRefused (text, nullptr); why.isNotEmpty())
                                          {
                                              body->showPackMessage ("Pack not created", why);
                                              return;
                                          }
                                          if (! body->manager.createPack (text))
                                          {
                                              if (body != nullptr)
                                                  body->showPackMessage ("Pack not created", quoted (text) + (body->libraryIsFull() ? " could not be created: the library's settings file holds as many entries as it can."
                                                                                                                        : " could not be created: the presets folder or the library's settings file cannot be written."));
                                              return;
                                          }
                                          if (body != nullptr && andThen)
                                              andThen();
                                      },
                                      {});
}

void PresetBrowserComponent::Impl::showRenamePackDialog (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    juce::Component::SafePointer<Impl> body (this);
    const auto folder = pack.folder;
    confirmCancelPanel.showTextInput ("Rename preset pack", "Type the new pack name", pack.name, "rename",
                                      [body, folder] (const juce::String& text)
                                      {
                                          if (body == nullptr || text.isEmpty())
                                              return;
                                          const auto* p = body->findPackByFolder (folder);
                                          // Nothing to do when the new name leads to the folder
                                          // the pack already has. This comparison respects case,
                                          // so a change of case alone goes on.
                                          if (p == nullptr || sanitiseFileName (text) == folder.getFileName())
                                              return;
                                          // Copied before the rename, which may end `p`, because
                                          // the failure message still needs the old name.
                                          const auto oldName = p->name;
                                          if (const auto why = body->whyPackNameIsRefused (text, p); why.isNotEmpty())
                                          {
                                              body->showPackMessage ("Pack not renamed", why);
                                              return;
                                          }
                                          if (! body->manager.renamePack (*p, text) && body != nullptr)
                                              body->showPackMessage ("Pack not renamed", quoted (oldName) + (body->libraryIsFull() ? " could not be renamed: the library's settings file holds as many entries as it can."
                                                                                                                           : " could not be renamed: its folder or the library's settings file cannot be written."));
                                      },
                                      {});
}

void PresetBrowserComponent::Impl::deletePack (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }
    if (! existsNoFollow (pack.folder))
    {
        showPackGone (pack.name);
        return;
    }

    juce::Component::SafePointer<Impl> body (this);
    // The whole pack is copied: the manager is given it after the answer, when the listed one may
    // be gone, and the messages need its name and folder after the deletion.
    const auto copy = pack;
    confirmCancelPanel.showConfirm ("Delete pack " + pack.name, "Are you sure you want to delete this preset pack?", "delete",
                                    [body, copy]
                                    {
                                        if (body == nullptr)
                                            return;
                                        const bool deleted = body->manager.deletePack (copy);
                                        if (body == nullptr)
                                            return;
                                        // The packs after the deleted one move up by one, so the
                                        // old index could stand for a different pack.
                                        body->selectedPackIndex = 0;
                                        // Two failures are told apart by the disk. If the folder
                                        // is still there, the deletion itself failed; if it has
                                        // gone but the manager reported false, the settings could
                                        // not be written.
                                        if (! deleted || existsNoFollow (copy.folder))
                                            body->showPackMessage ("Pack not deleted",
                                                                   existsNoFollow (copy.folder)
                                                                       ? quoted (copy.name) + " could not be deleted: it holds write-protected files, or the library's settings file cannot be written."
                                                                       : quoted (copy.name) + " was deleted, but the library's settings file cannot be written.");
                                        body->packList.repaint();
                                    },
                                    {});
}

void PresetBrowserComponent::Impl::choosePackImage (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    juce::Component::SafePointer<Impl> body (this);
    const auto folder = pack.folder;
    const auto name = pack.name;
    launchChooser ({ "Choose pack image", juce::File(), "*.png;*.jpg;*.jpeg",
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                   [body, folder, name] (const juce::Array<juce::File>& files)
                   {
                       if (body == nullptr || files.isEmpty())
                           return;
                       const auto image = files.getFirst();
                       // The chooser may have stayed open for a long time, so the picture and the
                       // pack's folder are both checked again.
                       if (! image.existsAsFile() || ! folder.isDirectory())
                           return;
                       const auto* p = body->findPackByFolder (folder);
                       if (p == nullptr)
                           return;
                       // The limits named in this message are those of PictureCache,
                       // maxDeclaredSide = 4096 and maxFileBytes = 16 MiB, written out by hand:
                       // change both together.
                       if (! body->manager.setPackThumbnail (*p, image) && body != nullptr)
                           body->showPackMessage ("Pack picture not changed",
                                                  quoted (image.getFileName()) + " was not used for " + quoted (name)
                                                      + ". Choose a PNG or JPEG of at most 4096 x 4096 pixels and 16 MiB.");
                   });
}

void PresetBrowserComponent::Impl::exportPack (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }
    if (! isFolderNoFollow (pack.folder))
    {
        showPackGone (pack.name);
        return;
    }

    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    auto initial = childFile (documents, pack.name);
    // Proposes "Bass.ztovo" in the documents folder for a pack named "Bass". When childFile()
    // gives no file for the pack's name, the chooser starts at the folder with no name filled in.
    initial = initial != juce::File() ? initial.withFileExtension (archiveExtension) : documents;

    juce::Component::SafePointer<Impl> body (this);
    const auto folder = pack.folder;
    const auto name = pack.name;
    launchChooser ({ "Export preset pack", initial, juce::String ("*") + archiveExtension,
                     juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::warnAboutOverwriting },
                   [body, folder, name] (const juce::Array<juce::File>& files)
                   {
                       if (body == nullptr)
                           return;
                       if (files.isEmpty() || files.getFirst() == juce::File())
                       {
                           body->removeOwnWorkFolders();
                           return;
                       }

                       // The chooser asked about the name it was given; a different file the
                       // extension leads to is asked about here.
                       const auto chosen = files.getFirst();
                       const auto archive = PresetManager::archiveFileFor (chosen);
                       if (archive == juce::File())
                       {
                           body->showPackMessage ("Pack not exported", quoted (chosen.getFileName()) + " cannot be used as the name of an archive.");
                           return;
                       }
                       // If the extension changed nothing, the chooser has already asked about
                       // replacing this file, so a second question would repeat it.
                       if (archive != chosen && existsNoFollow (archive))
                       {
                           body->confirmCancelPanel.showConfirm ("Export preset pack",
                                                                 quoted (archive.getFileName()) + " already exists. Do you want to replace it?",
                                                                 "replace",
                                                                 [body, folder, name, archive]
                                                                 {
                                                                     if (body != nullptr)
                                                                         body->exportPackTo (folder, name, archive);
                                                                 },
                                                                 {});
                           return;
                       }
                       body->exportPackTo (folder, name, archive);
                   });
}

void PresetBrowserComponent::Impl::exportPackTo (const juce::File& folder, const juce::String& name, const juce::File& archive)
{
    // The pack must still be in the list and its folder on disk, as the chooser and perhaps a
    // replace question came in between.
    const auto* p = findPackByFolder (folder);
    if (p == nullptr || ! isFolderNoFollow (folder))
    {
        showPackGone (name);
        return;
    }
    // `why` is declared in the condition so that the call can fill it and the message can use it.
    if (juce::String why; ! manager.exportPackToArchive (*p, archive, &why))
        showPackMessage ("Pack not exported", quoted (name) + " could not be written to " + quoted (archive.getFileName())
                                                  + ": " + why + ". Nothing was replaced there.");
}

void PresetBrowserComponent::Impl::importPacks()
{
    juce::Component::SafePointer<Impl> body (this);
    launchChooser ({ "Import preset packs", juce::File::getSpecialLocation (juce::File::userDocumentsDirectory),
                     juce::String ("*") + archiveExtension,
                     juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                         | juce::FileBrowserComponent::canSelectMultipleItems },
                   [body] (const juce::Array<juce::File>& files)
                   {
                       if (body == nullptr)
                           return;
                       if (files.isEmpty())
                       {
                           body->removeOwnWorkFolders();
                           return;
                       }

                       auto& runs = body->ownImports;
                       // Forgets earlier imports that have no open question and no work folder
                       // left on disk, so the list does not grow with each import.
                       runs.erase (std::remove_if (runs.begin(), runs.end(), [] (const std::shared_ptr<OwnImport>& r)
                                                   {
                                                       return r->openQuestion.expired()
                                                           && std::none_of (r->workFolders.begin(), r->workFolders.end(), existsNoFollow);
                                                   }),
                                   runs.end());
                       // Shared with the callbacks, so the record stays valid for an import that
                       // is still running after the browser has closed or dropped it from
                       // ownImports.
                       auto run = std::make_shared<OwnImport>();
                       runs.push_back (run);
                       if (body->manager.importPackArchives (files, body->makeImportCallbacks (run)))
                           return;

                       // Reports of this import are posted; this check comes after them.
                       juce::MessageManager::callAsync ([body, run]
                       {
                           // With reports already counted, the user has seen or will see a message
                           // from the import, and this general one would add nothing.
                           if (body != nullptr && run->reports == 0)
                               body->showPackMessage ("Import preset pack", "No preset pack of this plugin was found in the chosen files.");
                       });
                   });
}

PresetManager::ImportCallbacks PresetBrowserComponent::Impl::makeImportCallbacks (std::shared_ptr<OwnImport> run)
{
    // Every report and question reaches the dialog queue from a posted message, in the order
    // the import made them: a rejected pack's message before the question that follows it.
    juce::Component::SafePointer<Impl> body (this);
    PresetManager::ImportCallbacks callbacks;

    // Noted as soon as the library names the folder, so that it can be cleared away later even if
    // the import stops halfway.
    callbacks.onWorkFolder = [run] (const juce::File& folder) { run->workFolders.add (folder); };

    // The library calls this from a message of its own, posted before its first question:
    // posting once more would put the message behind that question.
    callbacks.onPackRejected = [body, run] (const juce::String& packName)
    {
        ++run->reports;
        if (body != nullptr)
            body->confirmCancelPanel.showInfo ("Import preset pack",
                                               "The preset pack " + quoted (packName.replace ("_unzipped", {}))
                                                   + " you are trying to import does not belong to this plugin.",
                                               {}, "continue");
    };

    callbacks.onPackSkipped = [body, run] (const juce::String& packName, const juce::String& reason)
    {
        // Counted now and not in the posted message, so the check in importPacks() cannot run
        // before the count is up.
        ++run->reports;
        juce::MessageManager::callAsync ([body, packName, reason]
        {
            if (body == nullptr)
                return;
            const auto text = packName.isNotEmpty() ? "Preset pack " + quoted (packName.replace ("_unzipped", {})) + ": " + reason + "."
                                                    : "The import stopped: " + reason + ".";
            body->showPackMessage ("Import preset pack", text);
        });
    };

    callbacks.askOverwrite = [body, run] (const juce::String& packName, std::function<void (bool)> answer)
    {
        ++run->reports;
        // The two dialog callbacks need the same answer function, so it sits in one shared holder.
        // When the last copy goes, openQuestion expires.
        auto holder = std::make_shared<std::function<void (bool)>> (std::move (answer));
        run->openQuestion = holder;
        juce::MessageManager::callAsync ([body, packName, holder]
        {
            // Gone: the holder dies unanswered, which ends the import.
            if (body == nullptr)
                return;
            body->confirmCancelPanel.showConfirm (
                "Import preset pack",
                "You are importing the preset pack " + quoted (packName) + " which is already present on your system. Do you want to overwrite it?",
                "continue",
                [holder] { (*holder) (true); },
                [body, holder]
                {
                    // While the browser is closing, a "no" would make the import go on to its next
                    // pack, so the holder is dropped unanswered instead.
                    if (body != nullptr && ! body->closing)
                        (*holder) (false);
                });
        });
    };
    return callbacks;
}

// Runs when an import or export chooser is cancelled, and clears what this browser's own imports
// left behind. Other folders in the temporary operations folder are not touched.
void PresetBrowserComponent::Impl::removeOwnWorkFolders()
{
    const auto operations = manager.getTemporaryOperationsFolder();
    for (auto it = ownImports.begin(); it != ownImports.end();)
    {
        const auto& run = **it;
        // An import still waiting for an answer needs its unpacked files, so it is kept with its
        // folders.
        if (! run.openQuestion.expired())
        {
            ++it;
            continue;
        }
        // A recorded folder is deleted only if it lies directly in the operations folder, so a
        // path from anywhere else is never removed. The false argument keeps the deletion from
        // following symbolic links.
        for (const auto& folder : run.workFolders)
            if (folder.getParentDirectory() == operations && existsNoFollow (folder))
                folder.deleteRecursively (false);
        // erase() can end the record that `run` refers to, so it comes after the last use; it
        // returns the next element, which is why the loop header does not advance.
        it = ownImports.erase (it);
    }
}
}
