/*
 * Drives the browser's pack cards and preset rows through clicks, hand-made mouse events and
 * painted pixels. The fixture writes three small packs to disk and then builds the browser; tests
 * look cells up by pack or preset name and read the outcome from the browser body, the library or
 * a rendered image. Clicks sent with MouseSynth take effect before the call returns, so their
 * results are checked at once. A triggerClick only posts a message, so its result has to be pumped
 * for.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "tests/ui/support/PaintedImage.h"

namespace browsertest
{
// Glitch is a factory pack (read-only), Mine a user pack, Off a user pack hidden from lists.
class PresetBrowserCells : public BrowserFixture
{
protected:
    // The files and the metadata must exist before makeBrowser: presets written later show up only
    // after a reloadDatabase, as the scrolling test does.
    void SetUp() override
    {
        writePreset ("Glitch", "Factory.tovo", "Factory", "id-f");
        writePreset ("Mine", "Mine One.tovo", "Mine One", "id-m1");
        writePreset ("Mine", "Mine Two.tovo", "Mine Two", "id-m2");
        writePreset ("Off", "Off One.tovo", "Off One", "id-o");
        // Mine gets no entry on purpose. The tests expect it to be editable and active, so a pack
        // without metadata counts as an active user pack.
        writeLibraryMetadata ({ { "Glitch", R"({"isUserPack":false})" }, { "Off", R"({"isActive":false})" } }, {});
        makeBrowser();
        browser->setVisible (true);
    }

    // Finds a card by exact pack name among the list's own row components. A missing card throws,
    // which fails the running test with the name in the message, where a null result would crash
    // the caller.
    PackCell& card (const juce::String& name)
    {
        for (const auto& row : body().packList.getRows())
            if (auto* cell = dynamic_cast<PackCell*> (row.get()); cell != nullptr && cell->getPack()->name == name)
                return *cell;
        throw std::runtime_error ("no card " + name.toStdString());
    }

    // The card's frame colour at its left edge, half-way down.
    juce::Colour frameOf (PackCell& cell)
    {
        PaintedImage painted (cell, 1.0f);
        return painted.at (20.0f, 100.0f);
    }
};

TEST_F (PresetBrowserCells, CardsShowTheirPackAndFrameTheSelectedOne)
{
    // A hidden pack keeps its card although its presets leave the rows; without the card there
    // would be no eye to bring it back with.
    EXPECT_EQ (packCards(), (std::vector<std::string> { "Glitch", "Mine", "Off" }));
    EXPECT_EQ (card ("Glitch").getBounds(), juce::Rectangle<int> (0, 0, 186, 200));
    EXPECT_EQ (card ("Glitch").nameArea(), juce::Rectangle<int> (30, 162, 107, 22));
    EXPECT_EQ (card ("Glitch").getComponentID(), "goto");

    // White on the selected pack (index 0); grey at half strength on others, at a quarter on hidden ones.
    EXPECT_LE (channelDistance (frameOf (card ("Glitch")), juce::Colours::white), 10);
    EXPECT_LT (frameOf (card ("Mine")).getBrightness(), 0.6f);
    EXPECT_GT (frameOf (card ("Mine")).getBrightness(), frameOf (card ("Off")).getBrightness());

    // A click on a card selects its pack and moves the frame; an inactive card does nothing.
    MouseSynth mouse (*browser);
    mouse.click (centreOf (card ("Mine")));
    EXPECT_EQ (body().selectedPackForCells(), pack ("Mine"));
    EXPECT_LE (channelDistance (frameOf (card ("Mine")), juce::Colours::white), 10);
    mouse.click (centreOf (card ("Off")));
    EXPECT_EQ (body().selectedPackForCells(), pack ("Mine"));

    // Its margins are dead space.
    EXPECT_FALSE (card ("Mine").hitTest (5, 100));
    EXPECT_TRUE (card ("Mine").hitTest (30, 100));
}

// The edit and close buttons swap places as the menu opens and closes: just one of them is visible
// at a time on a changeable pack.
TEST_F (PresetBrowserCells, TheEditMenuOpensOnlyForChangeablePacksAndCloses)
{
    EXPECT_FALSE (card ("Glitch").editButton.isVisible()) << "a factory pack cannot be edited";
    auto& mine = card ("Mine");
    ASSERT_TRUE (mine.editButton.isVisible());
    EXPECT_EQ (mine.editButton.getComponentID(), "presetEditPack");

    mine.editButton.triggerClick();
    // The result of the wait is not checked here; if it times out, the expectations below fail
    // instead.
    pumpUntil ([&] { return mine.isMenuOpen(); }, 1000);
    EXPECT_TRUE (mine.editPanel.isVisible());
    EXPECT_FALSE (mine.editButton.isVisible());
    EXPECT_TRUE (mine.closeEditButton.isVisible());
    EXPECT_EQ (mine.editPanel.renameButton.getBounds(), juce::Rectangle<int> (0, 0, 148, 28));
    // With entries 28 high, a top of 84 is the fourth slot (3 x 28), leaving room for two entries
    // between rename and delete.
    EXPECT_EQ (mine.editPanel.deleteButton.getBounds(), juce::Rectangle<int> (0, 84, 148, 28));
    // Darkened under the menu.
    PaintedImage painted (mine, 1.0f);
    EXPECT_LT (painted.at (93.0f, 30.0f).getBrightness(), 0.2f);

    mine.closeEditButton.triggerClick();
    pumpUntil ([&] { return ! mine.isMenuOpen(); }, 1000);
    EXPECT_TRUE (mine.editButton.isVisible());
    EXPECT_FALSE (mine.closeEditButton.isVisible());

    // Each menu entry closes the menu first.
    mine.editButton.triggerClick();
    pumpUntil ([&] { return mine.isMenuOpen(); }, 1000);
    mine.editPanel.exportButton.triggerClick();
    pumpUntil ([&] { return ! mine.isMenuOpen(); }, 1000);
    EXPECT_FALSE (mine.isMenuOpen());
}

TEST_F (PresetBrowserCells, TheEyeShowsWhileThePointerIsOnTheCardAndTellsTheState)
{
    auto& mine = card ("Mine");
    EXPECT_FALSE (mine.eyeButton.isVisible());
    EXPECT_EQ (mine.eyeButton.getComponentID(), "eye");

    // Builds an event at a chosen point of a component, with no buttons or modifiers held, so the
    // enter and exit handlers can be called directly and the real pointer plays no part.
    const auto event = [] (juce::Component& c, juce::Point<float> p)
    {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 0.0f, 0, 0, 0, 0, &c, &c,
                                 juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(), 0, false);
    };
    mine.mouseEnter (event (mine, { 90.0f, 90.0f }));
    EXPECT_TRUE (mine.eyeButton.isVisible());
    // Onto the eye and back: still shown. Out through the side margin: hidden.
    mine.mouseExit (event (mine, { 30.0f, 20.0f }));
    EXPECT_TRUE (mine.eyeButton.isVisible());
    mine.mouseExit (event (mine, { 5.0f, 100.0f }));
    EXPECT_FALSE (mine.eyeButton.isVisible());

    // Open eye for an active pack, crossed-out eye for a hidden one: different pictures.
    mine.mouseEnter (event (mine, { 90.0f, 90.0f }));
    auto& off = card ("Off");
    off.mouseEnter (event (off, { 90.0f, 90.0f }));
    // Painted at four times the size so that the small icons give enough pixels to compare.
    PaintedImage activeEye (mine.eyeButton, 4.0f), hiddenEye (off.eyeButton, 4.0f);
    int differing = 0;
    // Counts the pixels whose colours differ by more than 60, so faint differences from smoothing
    // do not add up to a "different" picture.
    for (int y = 0; y < activeEye.getImage().getHeight(); ++y)
        for (int x = 0; x < activeEye.getImage().getWidth(); ++x)
            differing += channelDistance (activeEye.getImage().getPixelAt (x, y), hiddenEye.getImage().getPixelAt (x, y)) > 60 ? 1 : 0;
    EXPECT_GT (differing, 20);

    // A click on the eye never selects the pack.
    const auto before = body().selectedPackIndex;
    MouseSynth mouse (*browser);
    mouse.click (centreOf (mine.eyeButton));
    EXPECT_EQ (body().selectedPackIndex, before);
}

TEST_F (PresetBrowserCells, TheEyeHidesAndShowsAPackAfterTheClickReturns)
{
    const auto mineFolder = pack ("Mine")->folder;
    card ("Mine").eyeButton.triggerClick();
    // The pack is looked up again on each poll, so no pointer is held across a change of the
    // library.
    ASSERT_TRUE (pumpUntil ([&] { return ! pack ("Mine")->isActive; }, 2000));
    // H marks a pack header and P a preset. With Mine hidden as well as Off, Glitch's two rows
    // remain.
    EXPECT_EQ (rows(), (std::vector<std::string> { "H:Glitch", "P:Factory" }));
    EXPECT_LT (frameOf (card ("Mine")).getBrightness(), frameOf (card ("Glitch")).getBrightness());

    card ("Mine").eyeButton.triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return pack ("Mine")->isActive; }, 2000));
    // Two rows for Glitch (header, Factory) and three for Mine (header, Mine One, Mine Two); Off
    // stays out.
    EXPECT_EQ (rows().size(), 5u);

    // The body gone before the posted change runs: nothing happens.
    card ("Mine").eyeButton.triggerClick();
    // The browser has to go before the pumping, so that whatever the click left in the queue runs
    // without it. The pack can still be looked up afterwards because the library outlives the
    // browser.
    browser.reset();
    pumpMessages (50);
    EXPECT_TRUE (pack ("Mine")->isActive);
    EXPECT_EQ (pack ("Mine")->folder, mineFolder);
}

TEST_F (PresetBrowserCells, TaggingAPresetFromItsRowStoresTheTagAndClosesThePanel)
{
    MouseSynth mouse (*browser);
    mouse.click (centreOf (presetRow ("Mine Two")->colourButton));
    ASSERT_TRUE (body().presetColourPanel.isVisible());
    mouse.click (centreOf (body().presetColourButtons[3]));
    EXPECT_FALSE (body().presetColourPanel.isVisible());
    ASSERT_NE (preset ("Mine", "Mine Two"), nullptr);
    EXPECT_EQ (preset ("Mine", "Mine Two")->colourTag, PresetColourTag::red);

    // The row's dot is red now.
    PaintedImage painted (*browser, 1.0f);
    // The whole browser is painted, not just the row, because centreOf gives a point in browser
    // coordinates.
    EXPECT_LE (channelDistance (painted.at (centreOf (presetRow ("Mine Two")->colourButton).toInt()), juce::Colour (235, 53, 53)), 10);

    // A tag that cannot be written (a file now stands where the settings folder was) says so.
    ASSERT_TRUE (settingsFolder.deleteRecursively());
    ASSERT_TRUE (settingsFolder.replaceWithText ("in the way"));
    mouse.click (centreOf (presetRow ("Mine One")->colourButton));
    mouse.click (centreOf (body().presetColourButtons[1]));
    EXPECT_EQ (body().confirmCancelPanel.getTitle(), "Library not changed");
    // The tag in memory must not run ahead of the disk: after the failed write the preset still
    // reads grey.
    EXPECT_EQ (preset ("Mine", "Mine One")->colourTag, PresetColourTag::grey);
}

TEST_F (PresetBrowserCells, RowsLeaveRoomForTheirButtonsAndTheClusterButtonOnlyWhenAsked)
{
    auto* row = presetRow ("Mine One");
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getWidth(), 620);
    EXPECT_EQ (row->colourButton.getBounds(), juce::Rectangle<int> (589, 10, 24, 24));
    EXPECT_EQ (row->colourButton.getComponentID(), "presetSignleColour");
    EXPECT_FALSE (row->clusterButton.isVisible());
    // The name ends 19 before the colour button at 589. With the cluster button shown, both the
    // button's place (559) and the name's end (540) move 30 to the left.
    EXPECT_EQ (row->nameArea().getRight(), 620 - 50);

    manager->clusterLoadingEnabled = true;
    body().rebuildFilteredData();
    // Fetched again because the rebuild may have replaced the row components, leaving the old
    // pointer dangling.
    row = presetRow ("Mine One");
    EXPECT_TRUE (row->clusterButton.isVisible());
    EXPECT_EQ (row->clusterButton.getBounds(), juce::Rectangle<int> (559, 10, 24, 24));
    EXPECT_EQ (row->nameArea().getRight(), 620 - 80);

    std::vector<std::string> clusters;
    browser->onLoadCluster = [&] (const PresetInfo& p) { clusters.push_back (p.name.toStdString()); };
    row->clusterButton.triggerClick();
    pumpUntil ([&] { return ! clusters.empty(); }, 1000);
    EXPECT_EQ (clusters, (std::vector<std::string> { "Mine One" }));
    EXPECT_EQ (plugin.applyStateCalls, 0) << "the browser loads nothing itself";
}

TEST_F (PresetBrowserCells, AHeaderRowClickScrollsItsPackToTheTop)
{
    // Forty more presets make the list long enough to scroll, and Zeta sorts after them, so its
    // header starts far below the first view.
    for (int i = 0; i < 40; ++i)
        writePreset ("Mine", "M" + juce::String (i) + ".tovo", "More " + juce::String (i));
    writePreset ("Zeta", "Z.tovo", "Zed");
    manager->reloadDatabase();

    auto& list = body().presetList;
    const auto& all = list.getRows();
    PresetCell* zetaHeader = nullptr;
    int zetaRow = -1;
    for (size_t i = 0; i < all.size(); ++i)
        if (auto* cell = dynamic_cast<PresetCell*> (all[i].get()); cell != nullptr && cell->isPackHeader() && cell->getPack()->name == "Zeta")
        {
            zetaHeader = cell;
            zetaRow = (int) i;
        }
    ASSERT_NE (zetaHeader, nullptr);
    // Rows are 44 high. This puts the header up to 400 below the top of the view: visible, so it
    // can be clicked, but not yet where the click should bring it.
    list.setViewPosition (0, zetaRow * 44 - 400);
    MouseSynth mouse (*browser);
    mouse.click (centreOf (*zetaHeader));
    // Zeta has just two rows, 88 in height, which may not fill the view below its header. The list
    // then stops at the end of its scroll range, hence the smaller of the two positions.
    EXPECT_EQ (list.getViewPositionY(), juce::jmin (zetaRow * 44, list.getViewedComponent()->getHeight() - list.getMaximumVisibleHeight()));
    EXPECT_EQ (body().selectedPackForCells(), pack ("Zeta"));
}
}
