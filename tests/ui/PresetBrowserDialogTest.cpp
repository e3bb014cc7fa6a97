/*
 * Tests the confirm/cancel panel alone, then deletion, which asks through that panel, and last the
 * hover labels. The panel shows one dialog at a time, keeps later ones waiting and reports answers
 * through callbacks; the tests trigger a button and pump messages until the next state appears.
 * Deletion acts on the library's current preset, so those tests load one before clicking. The
 * hover tests replace componentUnderMouse with a lambda over a local pointer and mostly call
 * updateHoverHelp themselves, which keeps the real pointer and the timer out of it.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "preset_library/browser/BrowserFont.h"
#include "tests/ui/support/ColourContrast.h"
#include "tests/ui/support/MessagePump.h"

namespace browsertest
{
using Calls = std::vector<std::string>;

// Queues three kinds of dialog at once and answers them one by one. Cancelling the second must not
// drop the third, and the recorded answers prove both the order and that each dialog called back
// once.
TEST (ConfirmCancelPanel, DialogsWaitTheirTurnInOrder)
{
    ConfirmCancelPanel panel;
    panel.setBounds (0, 0, 638, 1048);
    Calls answers;
    panel.showInfo ("First", "one", [&] { answers.push_back ("first ok"); }, "ok");
    panel.showConfirm ("Second", "two", "delete", [&] { answers.push_back ("second yes"); }, [&] { answers.push_back ("second no"); });
    panel.showTextInput ("Third", "three", "  Old name ", "rename", [&] (const juce::String& t) { answers.push_back ("third " + t.toStdString()); },
                         [&] { answers.push_back ("third no"); });
    EXPECT_EQ (panel.getTitle(), "First");
    // The count leaves out the dialog on screen: three asked, one showing, two waiting.
    EXPECT_EQ (panel.waitingDialogs(), 2);
    EXPECT_FALSE (panel.cancelButton.isVisible());
    EXPECT_EQ (panel.actionButton.getBounds(), juce::Rectangle<int> (252, 142, 110, 36));

    panel.actionButton.triggerClick();
    pumpUntil ([&] { return panel.getTitle() == "Second"; }, 2000);
    EXPECT_EQ (panel.getTitle(), "Second");
    EXPECT_EQ (panel.actionButton.getName(), "delete");
    EXPECT_TRUE (panel.cancelButton.isVisible());

    panel.cancelButton.triggerClick();
    pumpUntil ([&] { return panel.getTitle() == "Third"; }, 2000);
    EXPECT_TRUE (panel.isTextInputMode());
    EXPECT_TRUE (panel.textEditor.isVisible());
    // The suggested name arrives fully selected and with its spaces, so typing replaces it at
    // once. The spaces are trimmed only in the answer: "  Old name " comes back as "Old name".
    EXPECT_EQ (panel.textEditor.getHighlightedText(), "  Old name ");

    panel.actionButton.triggerClick();
    pumpUntil ([&] { return answers.size() == 3; }, 2000);
    EXPECT_EQ (answers, (Calls { "first ok", "second no", "third Old name" }));
    EXPECT_FALSE (panel.isVisible());
}

TEST (ConfirmCancelPanel, APreselectedNameReadsClearlyWithAndWithoutFocus)
{
    ConfirmCancelPanel panel;
    const auto& editor = panel.textEditor;
    const auto background = editor.findColour (juce::TextEditor::backgroundColourId);
    const auto text = editor.findColour (juce::TextEditor::highlightedTextColourId);
    const auto selection = editor.findColour (juce::TextEditor::highlightColourId);
    // An editor without focus draws its selection at half strength.
    for (const float strength : { 1.0f, 0.5f })
    {
        // What the eye sees behind the selected text is the selection colour blended over the
        // editor's background, so the contrast is measured against that blend and not against the
        // raw selection colour.
        const auto fill = background.overlaidWith (selection.withMultipliedAlpha (strength));
        EXPECT_GE (contrastRatio (text, fill), 4.5) << "selection at strength " << strength;
        // Readable text is not enough: a fill too close to the background would pass the check
        // above and still not look selected.
        EXPECT_GE (contrastRatio (fill, background), 1.5) << "the selection shows as one at strength " << strength;
    }
}

TEST (ConfirmCancelPanel, TheTitleAndTheMessageStandApartInEveryKindOfDialog)
{
    // The rows of white lettering above the buttons (and the name field), as runs of rows.
    const auto letteringRuns = [] (ConfirmCancelPanel& panel)
    {
        // A software image keeps its pixels in memory, so they can be read back the same way on
        // every platform.
        juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (image);
        // Calling paint directly draws the panel without its child components, so the lettering on
        // buttons and in the name field cannot be taken for a title or a message.
        panel.paint (g);
        std::vector<std::pair<int, int>> runs;
        // Scans a band that leaves out the panel's edges and ends above the button row at 142.
        for (int y = 6; y < 100; ++y)
        {
            bool lettered = false;
            for (int x = 4; x < panel.getWidth() - 28 && ! lettered; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // A pixel counts as lettering when all three channels are bright, which leaves out
                // the dark box and coloured parts.
                lettered = c.getRed() > 150 && c.getGreen() > 150 && c.getBlue() > 150;
            }
            if (! lettered)
                continue;
            // A lettered row directly below the last run extends it; any gap starts a new one.
            // Lettering on rows 20 to 30 and 40 to 50 gives two runs, {20, 30} and {40, 50}.
            if (! runs.empty() && runs.back().second == y - 1)
                runs.back().second = y;
            else
                runs.push_back ({ y, y });
        }
        return runs;
    };

    const struct { const char* what; std::function<void (ConfirmCancelPanel&)> show; } cases[] = {
        { "a name prompt", [] (auto& p) { p.showTextInput ("Save preset", "Preset name", {}, "continue", {}, {}); } },
        { "a question", [] (auto& p) { p.showConfirm ("Delete preset Lead", "Are you sure you want to delete this preset?", "delete", {}, {}); } },
        { "a message", [] (auto& p) { p.showInfo ("Pack not created", "\"Mine\" could not be created.", {}, "ok"); } },
    };
    for (const auto& c : cases)
    {
        // A new panel for each case, since a second dialog on the same panel would wait behind the
        // first and never be painted.
        ConfirmCancelPanel panel;
        panel.setBounds (0, 0, 638, 1048);
        c.show (panel);
        const auto runs = letteringRuns (panel);
        // One run for the title and one for the message, so the sample messages must be short
        // enough to stay on one line. A single run means that the two touch. This must be an
        // ASSERT because runs[1] is read next.
        ASSERT_EQ (runs.size(), 2u) << c.what << ": the title and the message run together";
        // The difference counts from the last title row to the first message row, so 6 means at
        // least five empty rows: 30 and 36 leave 31 to 35 free.
        EXPECT_GE (runs[1].first - runs[0].second, 6) << c.what;
    }
}

// Code that asked a question may be holding something until it hears back, so the panel owes an
// answer even to a question that was still waiting and never shown. The message in front has no
// callback and adds nothing.
TEST (ConfirmCancelPanel, AQuestionNeverAnsweredAnswersCancelWhenThePanelGoes)
{
    // Declared outside the block because the callback writes to it while the panel is being
    // destroyed.
    Calls answers;
    {
        ConfirmCancelPanel panel;
        panel.showInfo ("Rejected", "a message first", {}, "ok");
        panel.showConfirm ("Overwrite?", "a question behind it", "overwrite", [&] { answers.push_back ("yes"); },
                           [&] { answers.push_back ("no"); });
    }
    EXPECT_EQ (answers, (Calls { "no" }));
}

// The new dialog is asked for inside the first one's own callback, so closing the first must not
// close or lose the one that has just been added.
TEST (ConfirmCancelPanel, AnAnswerMayAskTheNextQuestion)
{
    ConfirmCancelPanel panel;
    panel.setBounds (0, 0, 638, 150);
    Calls answers;
    panel.showConfirm ("Q1", "", "go", [&] { panel.showInfo ("Done", "", [&] { answers.push_back ("done"); }, "ok"); }, {});
    panel.actionButton.triggerClick();
    pumpUntil ([&] { return panel.getTitle() == "Done"; }, 2000);
    EXPECT_TRUE (panel.isVisible());
    // Box shrinks with a short panel; the button row stays at 142.
    EXPECT_EQ (panel.actionButton.getY(), 142);
    panel.actionButton.triggerClick();
    pumpUntil ([&] { return ! answers.empty(); }, 2000);
    EXPECT_EQ (answers, (Calls { "done" }));
}

// Alpha (user): "Shared" with id "dup" and "Solo"; Factory (read-only): "Shared" with the same
// id in an earlier pack... the factory pack sorts first.
class PresetBrowserDelete : public BrowserFixture
{
protected:
    // The shared id is the trap: a deletion that searched by id could hit the copy in Glitch.
    // Glitch alone is marked as no user pack; Alpha has no entry and stays deletable.
    void SetUp() override
    {
        writeInitPreset();
        writePreset ("Glitch", "Shared.tovo", "Shared", "dup");
        writePreset ("Glitch", "Factory Only.tovo", "Factory Only", "id-factory");
        writePreset ("Alpha", "Shared.tovo", "Shared", "dup");
        writePreset ("Alpha", "Solo.tovo", "Solo", "id-solo");
        writeLibraryMetadata ({ { "Glitch", R"({"isUserPack":false})" } }, {});
        makeBrowser();
    }

    // Clicks at the button's place in the browser, so the test also covers that the button can be
    // reached by the pointer. The dialog is up when this returns, without pumping.
    void clickDelete()
    {
        MouseSynth mouse (*browser);
        mouse.click (centreOf (body().deleteButton));
    }
};

TEST_F (PresetBrowserDelete, TheExactFileIsDeletedAfterConfirmingAndACopyWithTheSameIdIsKept)
{
    // Both paths are copied out first, because the deletion changes the library and a preset
    // pointer taken before it may no longer be valid.
    const auto alphaShared = preset ("Alpha", "Shared")->file;
    const auto glitchShared = preset ("Glitch", "Shared")->file;
    // Makes the Alpha copy the current preset, which is what the delete button acts on.
    ASSERT_TRUE (manager->loadPreset (*preset ("Alpha", "Shared")));

    clickDelete();
    auto& dialog = body().confirmCancelPanel;
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getTitle(), "Delete preset Shared");
    EXPECT_EQ (dialog.getMessage(), "Are you sure you want to delete this preset?");
    EXPECT_EQ (dialog.actionButton.getName(), "delete");
    EXPECT_TRUE (alphaShared.existsAsFile()) << "nothing before the answer";

    dialog.actionButton.triggerClick();
    pumpUntil ([&] { return ! alphaShared.existsAsFile(); }, 2000);
    EXPECT_FALSE (alphaShared.existsAsFile());
    EXPECT_TRUE (glitchShared.existsAsFile());
    EXPECT_EQ (preset ("Alpha", "Shared"), nullptr);
    EXPECT_FALSE (dialog.isVisible());
}

TEST_F (PresetBrowserDelete, CancelKeepsTheFile)
{
    ASSERT_TRUE (manager->loadPreset (*preset ("Alpha", "Solo")));
    clickDelete();
    body().confirmCancelPanel.cancelButton.triggerClick();
    // There is no state to wait for when nothing should happen, so the queue simply gets a short
    // while to deliver the click and anything that follows from it.
    pumpMessages (20);
    EXPECT_TRUE (preset ("Alpha", "Solo")->file.existsAsFile());
}

TEST_F (PresetBrowserDelete, ProtectedPresetsGetTheReadOnlyWarning)
{
    const struct { const char* pack; const char* name; } cases[] = { { "Glitch", "Factory Only" }, { "INIT", "INIT" } };
    for (const auto& c : cases)
    {
        const PresetInfo* target = preset (c.pack, c.name);
        // The preset may sit in a pack listed under another name, so a failed lookup falls back to
        // searching all packs for the preset's name.
        if (target == nullptr)
            for (const auto& p : manager->getPacks())
                for (const auto& entry : p.presets)
                    if (entry.name == c.name)
                        target = &entry;
        ASSERT_NE (target, nullptr) << c.name;
        ASSERT_TRUE (manager->loadPreset (*target)) << c.name;
        const auto file = manager->getCurrentPreset()->file;
        // Clears the warning left by the previous round. Otherwise the new one would wait behind
        // it and the title checked below would belong to the old dialog.
        body().confirmCancelPanel.dismissAll();

        clickDelete();
        auto& dialog = body().confirmCancelPanel;
        EXPECT_EQ (dialog.getTitle(), "Read-only preset content") << c.name;
        EXPECT_EQ (dialog.getMessage(), "\"" + juce::String (c.name) + "\" is read-only and cannot be modified or deleted.");
        EXPECT_FALSE (dialog.cancelButton.isVisible());
        // The warning has one button, the action button, and here it carries the label "cancel";
        // the real cancel button stays hidden.
        EXPECT_EQ (dialog.actionButton.getName(), "cancel");
        EXPECT_TRUE (file.existsAsFile());
    }
}

TEST_F (PresetBrowserDelete, AFailedDeletionSaysSoAndTheLibraryReloads)
{
    ASSERT_TRUE (manager->loadPreset (*preset ("Alpha", "Solo")));
    const auto file = preset ("Alpha", "Solo")->file;
    // The question has to be asked while the preset file is still in place; the swap below then
    // happens between question and answer.
    clickDelete();
    ASSERT_EQ (body().confirmCancelPanel.getTitle(), "Delete preset Solo");

    // By the time the user answers, the name holds a folder with something in it, which no
    // deletion of a file removes (whoever runs the test).
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("keep").replaceWithText ("x"));

    body().confirmCancelPanel.actionButton.triggerClick();
    // The failure is reported through the same panel, so the title changes from the question to
    // the report once the answer has been handled.
    pumpUntil ([&] { return body().confirmCancelPanel.getTitle() == "Preset not deleted"; }, 2000);
    EXPECT_EQ (body().confirmCancelPanel.getTitle(), "Preset not deleted");
    EXPECT_TRUE (body().confirmCancelPanel.getMessage().contains ("Solo"));
    EXPECT_TRUE (file.isDirectory());
}

// No preset is loaded here, unlike in the tests above, so the click has nothing to act on and must
// not open a dialog.
TEST_F (PresetBrowserDelete, NothingHappensWithoutReferenceOrCurrentPreset)
{
    clickDelete();
    EXPECT_FALSE (body().confirmCancelPanel.isVisible());
}

// Adds nothing to the base; it only gives the hover tests a suite of their own. Each test writes
// its own preset before makeBrowser.
class PresetBrowserHoverHelp : public BrowserFixture
{
};

TEST_F (PresetBrowserHoverHelp, ALabelNamesTheControlUnderThePointerAtItsPlace)
{
    writePreset ("Alpha", "Solo.tovo", "Solo", "id-solo");
    makeBrowser();
    juce::Component* under = nullptr;
    // The lambda reads the local by reference, so assigning to it is enough to move the pretended
    // pointer.
    browser->componentUnderMouse = [&] { return under; };
    auto& tooltip = browser->getTooltip();
    auto& b = body();

    // Gives a control's bounds in browser coordinates, the space in which the label is placed,
    // however deeply the control is nested.
    const auto areaOf = [&] (juce::Component& c) { return browser->getLocalArea (c.getParentComponent(), c.getBoundsInParent()); };
    // A label is as wide as its place in the design gives, or wider where its text needs room
    // to keep off the border.
    const auto widthOf = [&] (const char* text, int designWidth)
    {
        // The text height is the label's height of 40 less 2, times the label's font scale. The 24
        // added to the width is 12 on each side: a text 120.3 wide needs 121 + 24 = 145, which
        // beats a design width of 130, while one 90 wide needs 114 and keeps the 130.
        const auto font = BrowserFont::get (38.0f * tooltip.fontScale);
        return juce::jmax (designWidth, (int) std::ceil (font.getStringWidthFloat (text)) + 24);
    };
    const auto delW = widthOf ("Delete preset", 130), prevW = widthOf ("Go to previous preset", 220),
               shopW = widthOf ("Shop expansion packs", 200), gotoW = widthOf ("Go to pack", 100), tagW = widthOf ("Tag preset", 100);
    // Labels of the top controls are centred below them with a gap of 18: a label 130 wide under a
    // button 25 wide starts (25 - 130) / 2 = -52 from the button's left edge. The shop label goes
    // above instead, 55 up with a height of 40, so 15 stays free. Cards and rows use fixed offsets
    // from their top left corner.
    const struct { juce::Component* control; const char* text; juce::Rectangle<int> bounds; } cases[] = {
        { &b.deleteButton, "Delete preset", { areaOf (b.deleteButton).getX() + (25 - delW) / 2, areaOf (b.deleteButton).getBottom() + 18, delW, 40 } },
        { &b.previousButton, "Go to previous preset", { areaOf (b.previousButton).getX() + (17 - prevW) / 2, areaOf (b.previousButton).getBottom() + 18, prevW, 40 } },
        { &b.shopButton, "Shop expansion packs", { areaOf (b.shopButton).getX() + (20 - shopW) / 2, areaOf (b.shopButton).getY() - 55, shopW, 40 } },
        { b.packList.getRows()[0].get(), "Go to pack", { areaOf (*b.packList.getRows()[0]).getX() - 100, areaOf (*b.packList.getRows()[0]).getY() + 75, gotoW, 40 } },
        { &presetRow ("Solo")->colourButton, "Tag preset", { areaOf (presetRow ("Solo")->colourButton).getX() + 80, areaOf (presetRow ("Solo")->colourButton).getY() - 15, tagW, 40 } },
    };
    for (const auto& c : cases)
    {
        under = c.control;
        browser->updateHoverHelp();
        EXPECT_TRUE (tooltip.isVisible()) << c.text;
        EXPECT_EQ (tooltip.text, c.text);
        EXPECT_EQ (tooltip.getBounds(), c.bounds) << c.text;
    }

    // No id from the table, nothing at all, or a control of another window with our id: hidden.
    juce::TextButton elsewhere ("other window");
    // Carries an id that the browser knows, so only the check that a control belongs to this
    // browser can keep the label away.
    elsewhere.setComponentID ("presetDeleteB");
    juce::Component otherWindow;
    otherWindow.addAndMakeVisible (elsewhere);
    for (juce::Component* c : { static_cast<juce::Component*> (&b.searchComponent.editor), static_cast<juce::Component*> (nullptr),
                                static_cast<juce::Component*> (&elsewhere) })
    {
        // Shows a label first in each round, so that the hiding is a real change and not left over
        // from the round before.
        under = &b.deleteButton;
        browser->updateHoverHelp();
        ASSERT_TRUE (tooltip.isVisible());
        under = c;
        browser->updateHoverHelp();
        EXPECT_FALSE (tooltip.isVisible());
        EXPECT_TRUE (tooltip.text.isEmpty());
    }

    // The label never takes the pointer.
    bool self = true, children = true;
    tooltip.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (PresetBrowserHoverHelp, ALabelStaysInThePartOfThePanelTheWindowShows)
{
    writePreset ("Alpha", "Solo.tovo", "Solo", "id-solo");
    makeBrowser();
    juce::Component* under = nullptr;
    browser->componentUnderMouse = [&] { return under; };

    // The editor's default window, 652 x 885, shows the panel 18.5 % larger than fits: cut at both sides.
    juce::Component window;
    window.setBounds (0, 0, 652, 885);
    window.addAndMakeVisible (*browser);
    // The width is the tighter fit: 604 / 1200 = 0.503 against 789 / 1310 = 0.602. Times 1.185
    // this gives a scale of about 0.596, so the 1200 wide panel takes some 716 of the window's
    // 652, and about 32 is cut off on each side.
    const auto k = juce::jmin ((885.0f - 96.0f) / 1310.0f, (652.0f - 48.0f) / 1200.0f) * 1.185f;
    browser->setTransform (juce::AffineTransform::scale (k).translated (326.0f - 600.0f * k, (885.0f - 1310.0f * k) * 0.5f));
    // The window's area mapped back into browser coordinates and limited to the panel: roughly 53
    // to 1147 across, with the full height showing.
    const auto shown = browser->getLocalArea (&window, window.getLocalBounds()).getIntersection (browser->getLocalBounds());
    // Without a real cut at the side, the checks below would pass even if labels were never moved.
    ASSERT_LT (shown.getRight(), 1200);

    auto& b = body();
    for (auto* control : { static_cast<juce::Component*> (&presetRow ("Solo")->colourButton), static_cast<juce::Component*> (&b.deleteButton),
                           static_cast<juce::Component*> (b.packList.getRows()[0].get()) })
    {
        under = control;
        browser->updateHoverHelp();
        ASSERT_TRUE (browser->getTooltip().isVisible());
        const auto& label = browser->getTooltip();
        const auto box = label.getBounds();
        EXPECT_TRUE (shown.contains (box)) << label.text << " at " << box.toString();
        // Clear of the window's edge, and wide enough that the text keeps off the label's border.
        EXPECT_GE (box.getX(), shown.getX() + 8) << label.text << " at " << box.toString();
        EXPECT_LE (box.getRight(), shown.getRight() - 8) << label.text << " at " << box.toString();
        // Works the font size out from the label's actual height, so the check also holds if a
        // label is not 40 high. The 16 leaves 8 on each side of the text.
        const auto textWidth = BrowserFont::get ((float) (box.getHeight() - 2) * label.fontScale).getStringWidthFloat (label.text);
        EXPECT_GE ((float) box.getWidth(), textWidth + 16.0f) << label.text;
    }
    // The fixture owns the browser and the window only borrowed it, so it is taken out before the
    // window goes out of scope.
    window.removeChildComponent (browser.get());
}

TEST_F (PresetBrowserHoverHelp, NoLabelWhileADialogHoldsTheInput)
{
    writePreset ("Alpha", "Solo.tovo", "Solo", "id-solo");
    makeBrowser();
    auto& b = body();
    juce::Component* under = b.packList.getRows()[0].get();
    browser->componentUnderMouse = [&] { return under; };
    browser->updateHoverHelp();
    ASSERT_TRUE (browser->getTooltip().isVisible());

    juce::Component dialog;
    dialog.setBounds (0, 0, 100, 100);
    // Any modal component blocks input to the browser, so a bare one stands in for a file chooser
    // or message box. False means that it does not take the keyboard focus.
    dialog.enterModalState (false);
    browser->updateHoverHelp();
    EXPECT_FALSE (browser->getTooltip().isVisible()) << "a chooser or message box of the browser is open";
    dialog.exitModalState (0);
    // The pointer has not moved, so the label returns on the next update once the modal state has
    // ended.
    browser->updateHoverHelp();
    EXPECT_TRUE (browser->getTooltip().isVisible());
}

TEST_F (PresetBrowserHoverHelp, TheTimerRunsOnlyWhileThePanelIsShown)
{
    writePreset ("Alpha", "Solo.tovo", "Solo");
    makeBrowser();
    auto& b = body();
    juce::Component* under = &b.randomButton;
    browser->componentUnderMouse = [&] { return under; };
    // Hiding first makes the next call a real change of visibility whatever state makeBrowser
    // left, since JUCE reports only changes.
    browser->setVisible (false);
    browser->setVisible (true);
    // Nothing here calls updateHoverHelp, so the label can only come from the browser's own timer
    // while messages are pumped.
    EXPECT_TRUE (pumpUntil ([&] { return browser->getTooltip().isVisible(); }, 1000));
    EXPECT_EQ (browser->getTooltip().text, "Load random preset");
    browser->setVisible (false);
    // Checked without pumping: hiding the panel must clear the label at once and not wait for
    // another tick.
    EXPECT_FALSE (browser->getTooltip().isVisible());
    EXPECT_TRUE (browser->getTooltip().text.isEmpty());
}
}
