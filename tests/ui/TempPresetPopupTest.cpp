/*
 * Tests the preset popup on a catalogue held in memory. build() must come first in each test: it
 * turns entry counts into folders, hands them to a browser model and puts a popup on that model.
 * Clicks then travel from the popup to the model, whose load function appends to a list the tests
 * read, and a refresh of the model travels back and rebuilds the popup's sections. The expected
 * geometry rests on headers 112 units high, rows 102 high and one open section filling the rest.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "core/PresetHolderSimple.h"
#include "core/TempPresetBrowserModel.h"
#include "views/TempPresetPopup.h"

#include <memory>
#include <thread>

namespace
{
// A catalogue of compiled-in folders whose load function records what it applied.
struct CataloguePopup : WidgetFixture
{
    // Names passed to the load function, in call order; the second argument is dropped.
    std::vector<juce::String> applied;
    // The order of these members matters: the popup refers to the model and the model's load
    // function writes to the list above, so destruction in reverse order takes the popup down
    // first.
    std::unique_ptr<TempPresetBrowserModel> presets;
    std::unique_ptr<TempPresetPopup> popup;

    // Each number makes one folder: { 2, 3 } gives "pack 1" with presets 1 and 2, and "pack 2"
    // with presets 1 to 3. Preset names repeat between folders, so a name alone does not tell
    // which folder it came from. A zero makes an empty folder.
    void build (std::vector<int> entriesPerFolder, int width = 1808, int height = 2434)
    {
        std::vector<Folder> folders;
        for (size_t f = 0; f < entriesPerFolder.size(); ++f)
        {
            Folder folder { "pack " + juce::String ((int) f + 1), {} };
            for (int e = 0; e < entriesPerFolder[f]; ++e)
                folder.presets.push_back ({ "preset " + juce::String (e + 1), "data" });
            folders.push_back (folder);
        }

        std::vector<std::unique_ptr<PresetHolder>> holders;
        holders.push_back (std::make_unique<PresetHolderSimple> (std::move (folders)));
        presets = std::make_unique<TempPresetBrowserModel> ([this] (juce::String name, juce::String) { applied.push_back (name); },
                                                            [] { return juce::String(); }, std::move (holders), false);
        popup = std::make_unique<TempPresetPopup> (*presets, viewGlob);
        popup->setBounds (0, 0, width, height);
    }
};
} // namespace

TEST_F (CataloguePopup, HeadersCycleFourColoursWithDarkTextInTheirOwnFill)
{
    // Five folders against four colours, so the fifth header has to start the cycle again.
    build ({ 1, 1, 1, 1, 1 });
    ASSERT_EQ (popup->headers.size(), 5u);

    const juce::Colour expected[] = { { 127, 112, 255 }, { 255, 182, 232 }, { 180, 245, 246 }, { 136, 182, 255 }, { 127, 112, 255 } };
    PaintedImage painted (*popup, 0.25f);
    for (size_t i = 0; i < 5; ++i)
    {
        const auto& header = *popup->headers[i];
        SCOPED_TRACE (header.getName());
        EXPECT_EQ (header.getColour(), expected[i]);
        EXPECT_EQ (header.getTextColour(), juce::Colour (31, 31, 31));
        // Right of the text area: the header's own fill.
        const auto sample = header.getBounds().getRelativePoint (0.97f, 0.5f);
        EXPECT_LE (channelDistance (painted.at (sample), expected[i]), 2);
    }
}

TEST_F (CataloguePopup, SelectedSectionTakesTheHeightTheHeadersLeaveAndScrollsItsLongList)
{
    build ({ 30, 2, 0, 5 });

    ASSERT_EQ (popup->viewports.size(), 4u);
    // Four headers take 4 * 112 = 448 of the 2434 units, which leaves 1986 for the open section,
    // starting right under its own header.
    EXPECT_EQ (popup->viewports[0]->getBounds(), juce::Rectangle<int> (0, 112, 1808, 2434 - 4 * 112));
    EXPECT_TRUE (popup->viewports[0]->isVisible());
    // Thirty rows need 3060 units, more than the 1986 visible, so this list has to scroll.
    EXPECT_EQ (popup->lists[0]->getHeight(), 30 * 102) << "a list is as tall as its rows need";
    EXPECT_EQ (popup->lists[0]->rows[29]->getBounds(), juce::Rectangle<int> (0, 29 * 102, 1808, 102));

    // The open list pushes the later headers down to 2098, 2210 and 2322; the last one then ends
    // exactly at the popup's bottom, 2434.
    const int headerTops[] = { 0, 112 + 1986, 2 * 112 + 1986, 3 * 112 + 1986 };
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (popup->headers[i]->getY(), headerTops[i]) << "header " << i;
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE (popup->viewports[i]->isVisible()) << "viewport " << i;

    // An empty folder still fills its list area with the dark background.
    MouseSynth mouse (*popup);
    mouse.click (popup->headers[2]->getBounds().getCentre().toFloat());
    EXPECT_EQ (popup->selectedSection, 2);
    // With section 2 open, headers 0 to 2 stack above its list, which therefore starts at 336 and
    // keeps the height of 1986.
    EXPECT_EQ (popup->viewports[2]->getBounds(), juce::Rectangle<int> (0, 3 * 112, 1808, 1986));
    PaintedImage painted (*popup, 0.25f);
    EXPECT_LE (channelDistance (painted.at (900, 1200), juce::Colour (31, 31, 31)), 2);
}

TEST_F (CataloguePopup, OnlyTheOutermostCornersAreRounded)
{
    build ({ 3, 3, 3 });
    struct Case
    {
        int selected;
        bool lastHeaderRounded, lastListRounded;
    };
    // The last header forms the popup's bottom edge only while its own section is closed. Once
    // section 2 is open, its list lies at the bottom and takes over the rounding.
    for (const auto& c : { Case { 0, true, false }, Case { 1, true, false }, Case { 2, false, true } })
    {
        SCOPED_TRACE (c.selected);
        popup->headers[(size_t) c.selected]->onClick();
        EXPECT_TRUE (popup->headers.front()->isFirst);
        EXPECT_EQ (popup->headers.back()->isLast, c.lastHeaderRounded);
        EXPECT_EQ (popup->lists.back()->roundBottom, c.lastListRounded);
    }

    // Last section selected: the list's bottom-left corner shows through, its middle does not.
    PaintedImage painted (*popup, 1.0f);
    // Row 2433 is the last one in a popup 2434 high, so x = 1 falls in the cut-away corner and x =
    // 900 on the straight edge.
    EXPECT_EQ (painted.at (1, 2433).getAlpha(), 0);
    EXPECT_EQ (painted.at (900, 2433), juce::Colour (31, 31, 31));
}

TEST_F (CataloguePopup, NamePressLoadsTheEntryAndTheSelectionSurvivesARefresh)
{
    build ({ 2, 3 });
    MouseSynth mouse (*popup);
    // The second folder has to be opened first, because its list is hidden while the first section
    // is selected.
    mouse.click (popup->headers[1]->getBounds().getCentre().toFloat());
    // Row bounds are relative to the list, so the viewport's position is added to get popup
    // coordinates. This holds while the list is not scrolled.
    const auto row = popup->lists[1]->rows[2]->getBounds().getCentre() + popup->viewports[1]->getPosition();
    mouse.click (row.toFloat());

    // Exactly one entry also shows that opening the folder loaded nothing.
    EXPECT_EQ (applied, std::vector<juce::String> { "preset 3" });
    EXPECT_EQ (presets->currentFolder, "pack 2");

    presets->refresh();
    EXPECT_EQ (popup->selectedSection, 1);
    EXPECT_TRUE (popup->viewports[1]->isVisible());
}

TEST_F (CataloguePopup, LongNameEndsWithAnEllipsisInsideTheTextArea)
{
    build ({ 1 });
    // 360 characters, written straight into the row so that the catalogue needs no special entry.
    popup->lists[0]->rows[0]->name = juce::String::repeatedString ("granular ", 40);
    PaintedImage painted (*popup, 1.0f);
    // Left of the text area nothing but the list's fill; the text reaches close to the right edge.
    const auto row = popup->lists[0]->rows[0]->getBounds() + popup->viewports[0]->getPosition();
    for (int x = 20; x < 185; x += 15)
        EXPECT_EQ (painted.at ((float) x, (float) row.getCentreY()), juce::Colour (31, 31, 31)) << x;

    // Searches the row's last 200 columns for a pixel brighter than half. The list's fill has a
    // brightness of about 0.12 (31 of 255), so only text can match.
    bool textNearRightEdge = false;
    for (int x = row.getRight() - 200; x < row.getRight(); ++x)
        for (int y = row.getY(); y < row.getBottom(); ++y)
            textNearRightEdge |= painted.at ((float) x, (float) y).getBrightness() > 0.5f;
    EXPECT_TRUE (textNearRightEdge);
}

TEST_F (CataloguePopup, ADyingPopupLeavesTheRefreshHookOfThePopupThatReplacedIt)
{
    build ({ 1 });
    // The second popup is made while the first still lives, so the first one's destructor runs
    // after the model's refresh hook has passed to its successor.
    auto second = std::make_unique<TempPresetPopup> (*presets, viewGlob);
    second->setBounds (0, 0, 1808, 2434);
    second->headers.front()->onClick = nullptr; // a rebuild gives the header its action again

    popup.reset();
    presets->refresh();
    EXPECT_TRUE (second->headers.front()->onClick != nullptr) << "the living popup is still rebuilt";

    second.reset();
    presets->refresh(); // no popup left: nothing to call
}

TEST_F (CataloguePopup, ARefreshOnAnotherThreadRebuildsTheSectionsOnTheMessageThread)
{
    build ({ 1 });
    popup->headers.front()->onClick = nullptr; // a rebuild gives the header its action again

    std::thread other ([this] { presets->refresh(); });
    // Joining makes sure the refresh has finished, while this thread has dispatched no messages
    // yet. A rebuild posted to the message thread therefore cannot have run when the next line
    // looks.
    other.join();
    EXPECT_TRUE (popup->headers.front()->onClick == nullptr) << "no component touched on the refreshing thread";

    EXPECT_TRUE (pumpUntil ([this] { return popup->headers.front()->onClick != nullptr; }, 2000));
}
