/*
 * Exercises the ways a preset gets loaded from the panel: a row click, a double click, and the
 * next, previous and random buttons. It checks the order of the callbacks, how many states reach
 * the plugin and what the panel shows afterwards. A load from a row is reported as selected,
 * before, loaded, while the navigation buttons leave out selected; a load that fails or finds no
 * preset stops after before. The remaining tests cover the colour tag panel, the shop link and
 * revealing a preset by reference.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/PaintedImage.h"

namespace browsertest
{
using Calls = std::vector<std::string>;

class PresetBrowserLoading : public BrowserFixture
{
protected:
    // The files come before makeBrowser, which builds the manager that the panel lists them from.
    void SetUp() override
    {
        writeInitPreset();
        // "bass" occurs in names of both packs, and in "Bassline" as part of a longer word, so a
        // search for it has to cross packs and match substrings.
        writePreset ("Alpha", "Bass Drift.tovo", "Bass Drift", "id-bass");
        writePreset ("Alpha", "Cold Air.tovo", "Cold Air", "id-cold");
        writePreset ("Beta", "Deep Bass.tovo", "Deep Bass", "id-deep");
        writePreset ("Beta", "Echo.tovo", "Echo", "id-echo");
        // Written last but first of Beta by name, so stepping in file creation order would show in
        // the expected sequences.
        writePreset ("Beta", "Bassline.tovo", "Bassline", "id-line");
        makeBrowser();
        browser->setVisible (true);
    }

    // Counts the states handed to the plugin, including those it refuses.
    int applied() const { return plugin.applyStateCalls; }
};

TEST_F (PresetBrowserLoading, AClickSelectsLoadsAndReportsWithoutScrolling)
{
    auto* row = presetRow ("Cold Air");
    ASSERT_NE (row, nullptr);
    MouseSynth mouse (*browser);
    mouse.click (centreOf (*row));

    EXPECT_EQ (calls, (Calls { "selected(Cold Air)", "before", "loaded(Cold Air)" }));
    EXPECT_EQ (applied(), 1);
    ASSERT_NE (manager->getCurrentPreset(), nullptr);
    EXPECT_EQ (manager->getCurrentPreset()->name, "Cold Air");
    // The flag marks a load that came from a row. Left set, it would keep later changes from being
    // revealed in the list.
    EXPECT_FALSE (body().isLoadingFromBrowser);
    EXPECT_EQ (body().presetList.getViewPositionY(), 0);

    // The current row is drawn highlighted, the others are not.
    PaintedImage painted (*browser, 1.0f);
    // The point is 4 units below the row's top edge, where the row's background shows.
    const auto current = browser->getLocalPoint (presetRow ("Cold Air"), juce::Point<int> (300, 4));
    const auto other = browser->getLocalPoint (presetRow ("Bass Drift"), juce::Point<int> (300, 4));
    EXPECT_LE (channelDistance (painted.at (current), juce::Colour (77, 77, 77)), 4);
    EXPECT_LE (channelDistance (painted.at (other), juce::Colours::black), 4);
}

TEST_F (PresetBrowserLoading, ADoubleClickLoadsOnceAndReportsOnce)
{
    auto* row = presetRow ("Echo");
    ASSERT_NE (row, nullptr);
    MouseSynth mouse (*browser);
    mouse.doubleClick (centreOf (*row));

    // The first click of the pair already loads Echo, so the second has to find it loaded and only
    // report: one state applied, one "before", one "loaded", then "double" at the end.
    EXPECT_EQ (applied(), 1);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "before"), 1);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "loaded(Echo)"), 1);
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "double(Echo)"), 1);
    EXPECT_EQ (calls.back(), "double(Echo)");
}

TEST_F (PresetBrowserLoading, ARefusedLoadCallsBeforeButNotAfterAndSaysSo)
{
    plugin.acceptStates = false;
    const struct { bool doubleClick; Calls expected; } cases[] = {
        { false, { "selected(Bassline)", "before" } },
        // The first click's load failed, so the double click tries again, and reports.
        { true, { "selected(Bassline)", "before", "double(Bassline)" } },
    };
    // loadPresetFromRow is called directly because the message of a failed load covers the rows
    // and would take a second mouse press.
    for (const auto& c : cases)
    {
        calls.clear();
        // Clears the previous case's message, so the visibility check below proves a new one.
        body().confirmCancelPanel.dismissAll();
        body().loadPresetFromRow (*presetRow ("Bassline")->getPreset(), c.doubleClick);
        EXPECT_EQ (calls, c.expected);
        // The count runs on across the cases: 1 after the first attempt and 2 after the second,
        // which shows that the refused preset was not taken for loaded.
        EXPECT_EQ (applied(), c.doubleClick ? 2 : 1);
        EXPECT_TRUE (body().confirmCancelPanel.isVisible());
        EXPECT_EQ (body().confirmCancelPanel.getTitle(), "Preset not loaded");
        EXPECT_TRUE (body().confirmCancelPanel.getMessage().contains ("Bassline"));
        EXPECT_FALSE (body().isLoadingFromBrowser);
    }

    // The message lies over the list, so a click meant as the second of a double click lands on it.
    body().confirmCancelPanel.dismissAll();
    MouseSynth mouse (*browser);
    mouse.click (centreOf (*presetRow ("Bassline")));
    EXPECT_TRUE (mouse.targetAt (centreOf (*presetRow ("Bassline"))) == &body().confirmCancelPanel);
}

TEST_F (PresetBrowserLoading, AThrowingCallbackStillRestoresTheLoadingFlag)
{
    // Replaces the recorder with a callback that throws in the middle of the load, so the flag has
    // to be reset while the exception unwinds.
    browser->onPresetLoaded = [] (const PresetInfo&) { throw std::runtime_error ("owner failed"); };
    EXPECT_THROW (body().loadPresetFromRow (*presetRow ("Echo")->getPreset(), false), std::runtime_error);
    EXPECT_FALSE (body().isLoadingFromBrowser);

    // The next library change made elsewhere reveals again.
    ASSERT_TRUE (manager->loadNextPreset ({}));
    EXPECT_FALSE (body().isLoadingFromBrowser);
}

TEST_F (PresetBrowserLoading, NextWithASearchStepsOnlyThroughMatchesAndRevealsTheRow)
{
    // Enough presets for the list to scroll.
    for (int i = 0; i < 40; ++i)
        writePreset ("Gamma", "G" + juce::String (i) + ".tovo", "Filler " + juce::String (i));
    writePreset ("Gamma", "Zed Bass.tovo", "Zed Bass", "id-zed");
    // These files were written after the manager was built, so it has to scan again to list them.
    manager->reloadDatabase();

    typeSearch ("bass");
    const Calls matches { "Bass Drift", "Bassline", "Deep Bass", "Zed Bass" };
    std::vector<std::string> seen;
    MouseSynth mouse (*browser);
    // One click more than there are matches: the fifth has to wrap round to "Bass Drift".
    for (size_t i = 0; i < matches.size() + 1; ++i)
    {
        calls.clear();
        mouse.click (centreOf (body().nextButton));
        ASSERT_NE (manager->getCurrentPreset(), nullptr);
        const auto name = manager->getCurrentPreset()->name.toStdString();
        seen.push_back (name);
        EXPECT_EQ (calls, (Calls { "before", "loaded(" + name + ")" }));
    }
    EXPECT_EQ (seen, (Calls { "Bass Drift", "Bassline", "Deep Bass", "Zed Bass", "Bass Drift" }));

    // With the search cleared, next from the last filler (names sort as text) reveals "Zed Bass" far down the list.
    typeSearch ("");
    ASSERT_TRUE (manager->loadPreset (*preset ("Gamma", "Filler 9")));
    mouse.click (centreOf (body().nextButton));
    ASSERT_EQ (manager->getCurrentPreset()->name, "Zed Bass");
    const int row = body().findVisiblePresetRowForCurrentReference();
    ASSERT_GT (row, 20);
    // Rows are 44 units high, and the row must lie fully in view with one row height free above
    // it. Row 48, for example, starts at 2112 and ends at 2156, so with 1048 units visible the
    // view may start anywhere from 1108 to 2068.
    const int top = row * 44, view = body().presetList.getViewPositionY();
    EXPECT_GE (top, view + 44);
    EXPECT_LE (top + 44, view + body().presetList.getMaximumVisibleHeight());
}

TEST_F (PresetBrowserLoading, PreviousAndRandomLoadThroughTheFilterAndAnEmptyFilterLoadsNothing)
{
    MouseSynth mouse (*browser);
    // Beta sorts as Bassline, Deep Bass, Echo, so previous from Echo must give Deep Bass.
    ASSERT_TRUE (manager->loadPreset (*preset ("Beta", "Echo")));
    calls.clear();
    mouse.click (centreOf (body().previousButton));
    EXPECT_EQ (calls, (Calls { "before", "loaded(Deep Bass)" }));

    calls.clear();
    mouse.click (centreOf (body().randomButton));
    // The preset picked varies, so only the number of calls and the first word are fixed.
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], "before");

    typeSearch ("no such preset");
    calls.clear();
    mouse.click (centreOf (body().nextButton));
    // "before" is called ahead of the search for a preset, so it comes even when nothing matches.
    // Finding none is not a failed load, hence no message.
    EXPECT_EQ (calls, (Calls { "before" }));
    EXPECT_FALSE (body().confirmCancelPanel.isVisible());
}

TEST_F (PresetBrowserLoading, AColourButtonOfARowSelectsItAndOpensTheTagPanelThatAnyPressOutsideCloses)
{
    auto* row = presetRow ("Cold Air");
    MouseSynth mouse (*browser);
    mouse.click (centreOf (row->colourButton));
    // The row is selected but its preset is not loaded: no "before", and no state applied.
    EXPECT_EQ (calls, (Calls { "selected(Cold Air)" }));
    EXPECT_EQ (applied(), 0);
    auto& panel = body().presetColourPanel;
    ASSERT_TRUE (panel.isVisible());
    // Holds the file whose tags the open panel edits, and is empty again once the panel closes.
    EXPECT_EQ (body().colourEditFile, preset ("Alpha", "Cold Air")->file.getFullPathName());
    // Just left of the button, centred on it, inside the body.
    const auto button = body().getLocalArea (row, row->colourButton.getBounds());
    EXPECT_EQ (panel.getRight(), button.getX());
    EXPECT_EQ (panel.getBounds().getCentreY(), button.getCentreY());
    EXPECT_TRUE (body().presetColourButtons[0].getToggleState()) << "the preset's grey tag";

    // A press on another row (the body hears its children's presses) closes it, tagging nothing.
    auto* other = presetRow ("Echo");
    // Built by hand with the other row as its source, as the body would receive it from a child,
    // and passed straight to the body's mouseDown.
    const auto press = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float> (10.0f, 10.0f),
                                         juce::ModifierKeys::leftButtonModifier, 1.0f, 0, 0, 0, 0, other, other, juce::Time::getCurrentTime(),
                                         juce::Point<float> (10.0f, 10.0f), juce::Time::getCurrentTime(), 1, false);
    body().mouseDown (press);
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (body().colourEditFile.isEmpty());

    // A row near the left edge keeps the panel 8 units inside the body.
    body().showPresetColourPanel (*preset ("Beta", "Echo"), body().localPointToGlobal (juce::Point<int> (20, 300)));
    EXPECT_EQ (panel.getX(), 8);
}

TEST_F (PresetBrowserLoading, TheShopButtonOpensTheShopPageThroughTheOpener)
{
    MouseSynth mouse (*browser);
    mouse.click (centreOf (body().shopButton));
    // makeBrowser replaced openUrl with a recorder, so no web browser starts; the word holds the
    // address that was asked for.
    EXPECT_EQ (calls, (Calls { "open(" + juce::String (PresetBrowserComponent::Impl::shopAddress).toStdString() + ")" }));
}

TEST_F (PresetBrowserLoading, ARevealedReferenceIgnoresSurroundingBlanksAndSelectsItsPack)
{
    const auto* echo = preset ("Beta", "Echo");
    // Blanks and a tab surround the id, the file and the folder. Kept in the stored reference,
    // they would match no preset, and the row would not become current.
    browser->revealPresetReference ("  " + echo->presetId + " ", " " + echo->file.getFullPathName() + "\t",
                                    " " + echo->file.getParentDirectory().getFullPathName() + " ");
    EXPECT_EQ (body().referencePresetId, echo->presetId);
    EXPECT_EQ (body().referencePresetFile, echo->file.getFullPathName());
    EXPECT_EQ (body().selectedPackIndex, echo->packIndex);
    EXPECT_TRUE (presetRow ("Echo")->isCurrent());
}
}
