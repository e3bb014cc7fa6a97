/*
 * Checks which rows the preset list and the pack column show, and where they are scrolled to, when
 * the search, colour filter, library or selection changes. The fixtures write preset files to disk
 * and then open a browser on them, so a test that adds files later calls reloadDatabase before it
 * looks for them. Tests act on the browser's body or on the manager and read rows back as strings,
 * P: for a preset and H: for a pack header. Rows are 44 high, so a row index times 44 is its y
 * position.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/PaintedImage.h"

namespace browsertest
{
using Rows = std::vector<std::string>;

// Alpha: three presets (one yellow, one red); Empty: none; Hidden: inactive; "Thumbnails" and
// " SEQUENCER ": never shown; INIT in the settings folder.
class PresetBrowserRows : public BrowserFixture
{
protected:
    void SetUp() override
    {
        writeInitPreset();
        writePreset ("Alpha", "Bass Drift.tovo", "Bass Drift", "id-bass");
        writePreset ("Alpha", "Cold Air.tovo", "Cold Air", "id-cold");
        writePreset ("Alpha", "Dust.tovo", "Dust", "id-dust");
        presetsFolder.getChildFile ("Empty").createDirectory();
        writePreset ("Hidden", "Secret.tovo", "Secret", "id-secret");
        writePreset ("Thumbnails", "Pic.tovo", "Pic");
        writePreset (" SEQUENCER ", "Seq.tovo", "Seq");
        writeLibraryMetadata ({ { "Hidden", R"({"isActive":false})" } },
                              { { "Alpha/Cold Air.tovo", R"({"colourTag":"yellow"})" }, { "Alpha/Dust.tovo", R"({"colourTag":"red"})" } });
        makeBrowser();
    }
};

TEST_F (PresetBrowserRows, RowsFollowTheSearchAndTheColourFilter)
{
    // An empty pack's header stays under a colour filter but goes once there is search text, even
    // if that is two spaces. The two spaces still let INIT and the presets through. Matching
    // ignores case: d finds Bass Drift, Cold Air and Dust, but not INIT.
    const struct { const char* search; std::optional<PresetColourTag> colour; Rows expected; } cases[] = {
        { "", std::nullopt, { "P:INIT", "H:Alpha", "P:Bass Drift", "P:Cold Air", "P:Dust", "H:Empty" } },
        { "", PresetColourTag::yellow, { "H:Alpha", "P:Cold Air", "H:Empty" } },
        { "d", std::nullopt, { "H:Alpha", "P:Bass Drift", "P:Cold Air", "P:Dust" } },
        { "d", PresetColourTag::red, { "H:Alpha", "P:Dust" } },
        { "  ", std::nullopt, { "P:INIT", "H:Alpha", "P:Bass Drift", "P:Cold Air", "P:Dust" } },
        { "nothing like it", std::nullopt, {} },
    };
    for (const auto& c : cases)
    {
        body().filter.searchText = c.search;
        body().filter.colourTag = c.colour;
        body().rebuildFilteredData();
        EXPECT_EQ (rows(), c.expected) << "search \"" << c.search << "\"";
    }
    // Packs without presets and the inactive pack keep their cards; the hidden names never show.
    EXPECT_EQ (packCards(), (Rows { "Alpha", "Empty", "Hidden" }));
}

TEST_F (PresetBrowserRows, OnlyTheRowsNearTheViewOfAShownListAreBuiltWhateverTheLibrarysSize)
{
    for (int i = 0; i < 3000; ++i)
        writePreset ("Big", "B" + juce::String (i) + ".tovo", "Big " + juce::String (i).paddedLeft ('0', 4));
    browser->setVisible (false);
    manager->reloadDatabase();
    auto& list = body().presetList;
    const auto built = [] (ScrollableList& l) { return l.getContent().getNumChildComponents(); };
    EXPECT_EQ (built (list), 0) << "a closed browser";
    EXPECT_EQ (built (body().packList), 0) << "a closed browser";

    browser->setVisible (true);
    // One more than the whole rows that fit: a height of 440 gives 11, which allows 10 to 35 built
    // rows below.
    const int page = list.getMaximumVisibleHeight() / 44 + 1;
    EXPECT_GT (built (list), page - 2);
    EXPECT_LE (built (list), 3 * page + 2);
    // INIT, Alpha with 3 presets, Big with 3000 presets, Empty: 1 + 4 + 3001 + 1.
    EXPECT_EQ (list.getNumRows(), 3007);
    EXPECT_EQ (list.getViewedComponent()->getHeight(), 3007 * 44);
    EXPECT_EQ (rows().front(), "P:INIT");
    EXPECT_EQ (packCards(), (Rows { "Alpha", "Big", "Empty", "Hidden" }));

    // The full height lies past the last reachable position, so the viewport stops at its lower
    // end. Empty's header is the last row there, while the row at the top still belongs to Big,
    // whose header is therefore the stuck one.
    list.setViewPosition (0, list.getViewedComponent()->getHeight());
    EXPECT_LE (built (list), 3 * page + 2) << "scrolled to the end";
    EXPECT_EQ (rows().back(), "H:Empty");
    ASSERT_NE (list.getStuckHeader(), nullptr);
    EXPECT_EQ (dynamic_cast<PresetCell&> (*list.getStuckHeader()).getPack()->name, "Big");
    EXPECT_EQ (list.getStuckHeader()->getY(), list.getViewPositionY());
    // Twice the limit for one place, 2 * (3 * page + 2): once for the top and once for the end.
    EXPECT_LE (list.getNumRowsBuilt(), 6 * page + 4) << "rows between the two places are never built";

    browser->setVisible (false);
    EXPECT_EQ (built (list), 0) << "closing the browser lets its rows go";
}

TEST_F (PresetBrowserRows, TypingNarrowsTheListAndClearingRestoresIt)
{
    auto& search = body().searchComponent;
    typeSearch ("cold");
    EXPECT_EQ (rows(), (Rows { "H:Alpha", "P:Cold Air" }));
    EXPECT_TRUE (search.clearButton.isVisible());
    EXPECT_FALSE (search.searchIcon.isVisible());

    search.clearButton.triggerClick();
    // triggerClick posts the click, so the message loop has to run before the text goes. The count
    // is checked again below because pumpUntil also returns on a timeout.
    pumpUntil ([&] { return rows().size() == 6; }, 2000);
    EXPECT_EQ (rows().size(), 6u);
    EXPECT_TRUE (search.editor.isEmpty());
    EXPECT_TRUE (search.searchIcon.isVisible());
}

TEST_F (PresetBrowserRows, TheSelectedPackIsClampedAfterARescanLeavesFewerPacks)
{
    // The last valid index, which would point past the end once packs are gone: if one of three
    // packs goes, 2 has to become 1.
    body().selectedPackIndex = (int) manager->getPacks().size() - 1;
    presetsFolder.getChildFile ("Thumbnails").deleteRecursively();
    presetsFolder.getChildFile (" SEQUENCER ").deleteRecursively();
    presetsFolder.getChildFile ("Hidden").deleteRecursively();
    manager->reloadDatabase();
    EXPECT_EQ (body().selectedPackIndex, (int) manager->getPacks().size() - 1);
    ASSERT_NE (body().selectedPackForCells(), nullptr);
}

TEST_F (PresetBrowserRows, SelectingAPackScrollsItsHeaderToTheTopAndInactivePacksAreIgnored)
{
    for (int i = 0; i < 30; ++i)
        writePreset ("Beta", "B" + juce::String (i) + ".tovo", "Beta " + juce::String (i));
    manager->reloadDatabase();

    const auto* beta = pack ("Beta");
    ASSERT_NE (beta, nullptr);
    body().selectPack (beta);
    const int headerRow = 5; // INIT, Alpha, its 3 presets, Beta
    EXPECT_EQ (rows()[(size_t) headerRow], "H:Beta");
    EXPECT_EQ (body().presetList.getViewPositionY(), headerRow * 44);

    const int before = body().selectedPackIndex;
    body().selectPack (pack ("Hidden"));
    EXPECT_EQ (body().selectedPackIndex, before);
    PackInfo stranger;
    body().selectPack (&stranger);
    EXPECT_EQ (body().selectedPackIndex, before);
}

TEST_F (PresetBrowserRows, ARescanKeepsThePackColumnWhereItWasScrolled)
{
    for (int i = 1; i <= 12; ++i)
        writePreset ("Pack " + juce::String (i), "P.tovo", "P " + juce::String (i));
    manager->reloadDatabase();
    auto& packList = body().packList;
    ASSERT_GT (packList.getViewedComponent()->getHeight(), packList.getHeight() + 800);

    // The changes add up in one library. Zulu comes before Empty goes, so the number of packs ends
    // as it began. Pack 12 is called Pack 13 from the rename on, which is why the loop at the end
    // deletes 13 in place of 12.
    const struct { const char* label; std::function<void()> change; } rescans[] = {
        { "a plain rescan", [&] { manager->reloadDatabase(); } },
        { "a pack created", [&] { manager->createPack ("Zulu"); } },
        { "a pack renamed", [&] { manager->renamePack (*pack ("Pack 12"), "Pack 13"); } },
        { "a pack deleted", [&] { manager->deletePack (*pack ("Empty")); } },
    };
    for (const auto& r : rescans)
    {
        SCOPED_TRACE (r.label);
        packList.setViewPosition (0, 700);
        body().selectedPackIndex = 6;
        r.change();
        EXPECT_EQ (packList.getViewPositionY(), 700);
        EXPECT_EQ (body().selectedPackIndex, 6);
    }

    // Fewer packs than the view held: the column ends at its last card.
    for (int i = 1; i <= 12; ++i)
        manager->deletePack (*pack ("Pack " + juce::String (i == 12 ? 13 : i)));
    // A column taller than the view ends with its last card at the bottom edge, 900 in a view of
    // 600 giving 300. A shorter one gives a negative difference, which jmax turns into 0.
    EXPECT_EQ (packList.getViewPositionY(), juce::jmax (0, packList.getViewedComponent()->getHeight() - packList.getHeight()));
}

TEST_F (PresetBrowserRows, APresetListRescanKeepsItsPlaceWhileANewFilterStartsAtTheTop)
{
    for (int i = 0; i < 40; ++i)
        writePreset ("Beta", "B" + juce::String (i) + ".tovo", "Beta " + juce::String (i));
    manager->reloadDatabase();
    auto& presetList = body().presetList;

    // 880 is 20 rows down. The search and the colour filter below also start from a scrolled list,
    // so that a position of 0 afterwards shows a real jump to the top.
    presetList.setViewPosition (0, 880);
    manager->setPresetColourTag (*presetRow ("Beta 30")->getPreset(), PresetColourTag::red);
    EXPECT_EQ (presetList.getViewPositionY(), 880) << "a colour tag given far down the list";

    typeSearch ("beta");
    EXPECT_EQ (presetList.getViewPositionY(), 0) << "a search";
    presetList.setViewPosition (0, 440);
    body().filterColourButtons.front().triggerClick();
    pumpUntil ([&] { return body().filter.colourTag.has_value(); }, 2000);
    EXPECT_EQ (presetList.getViewPositionY(), 0) << "a colour filter";
}

// Rows 44 high: Alpha's header at row 0 with nine presets, Beta's header at row 10 (y 440).
class PresetBrowserStickyHeaders : public BrowserFixture
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 9; ++i)
            writePreset ("Alpha", "A" + juce::String (i) + ".tovo", "Alpha " + juce::String (i));
        for (int i = 0; i < 60; ++i)
            writePreset ("Beta", "B" + juce::String (i) + ".tovo", "Beta " + juce::String (i));
        makeBrowser();
    }

    juce::Component& row (int i) { return *body().presetList.getRows()[(size_t) i]; }
};

TEST_F (PresetBrowserStickyHeaders, TheHeaderOfThePackScrolledThroughIsPinnedAndPushedUp)
{
    auto& list = body().presetList;
    ASSERT_EQ (rows()[0], "H:Alpha");
    ASSERT_EQ (rows()[10], "H:Beta");

    // A header is 44 high and may not overlap the next one. At 22 Alpha's spans 22 to 66, clear of
    // Beta's at 440. At 430 it would reach 474, so it is pushed up to 440 - 44 = 396. From 440 on
    // Beta's is the stuck one and Alpha's returns to its own place at 0.
    const struct { int viewTop; int alphaY; int betaY; bool alphaPinned; } cases[] = {
        { 0, 0, 440, true },
        { 22, 22, 440, true },
        { 430, 396, 440, true },
        { 440, 0, 440, false },
        { 500, 0, 500, false },
    };
    for (const auto& c : cases)
    {
        list.setViewPosition (0, c.viewTop);
        EXPECT_EQ (row (0).getY(), c.alphaY) << c.viewTop;
        EXPECT_EQ (row (10).getY(), c.betaY) << c.viewTop;
        EXPECT_EQ (list.getStuckHeader() == &row (0), c.alphaPinned) << c.viewTop;
    }
}

TEST_F (PresetBrowserStickyHeaders, RevealingARowScrollsOnlyWhenItIsHidden)
{
    auto& list = body().presetList;
    const int visibleRows = list.getMaximumVisibleHeight() / 44;
    ASSERT_GT (visibleRows, 5);

    // Fully visible: no scroll.
    list.scrollToPresetRow (3);
    EXPECT_EQ (list.getViewPositionY(), 0);

    // Just below the view: it comes to sit right under the pinned header.
    const int below = visibleRows + 2;
    // With 12 whole rows visible, below is 14, at y 616. The view moves to 13 * 44 = 572, so the
    // pinned header covers 572 to 616 and the row starts right after it.
    list.scrollToPresetRow (below);
    EXPECT_EQ (list.getViewPositionY(), (below - 1) * 44);
    EXPECT_FALSE (ScrollableList::isHeaderRow (&row (below)));

    // A header row itself goes to the top.
    list.setViewPosition (0, 0);
    list.scrollToPresetRow (10);
    EXPECT_EQ (list.getViewPositionY(), 0) << "row 10 is visible";
    // From 2000, row 10 lies above the view. Being the header itself, it needs no space for a
    // pinned one over it, so the view goes to 440 and not to 396.
    list.setViewPosition (0, 2000);
    list.scrollToPresetRow (10);
    EXPECT_EQ (list.getViewPositionY(), 440);
}
}
