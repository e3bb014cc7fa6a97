/*
 * Drives the save flow from the browser's save button to the preset file on disk: the name prompt,
 * the choice of a pack card in the overlay, and the overwrite, refusal or failure messages.
 * Messages and prompts share one dialog panel, so the helpers tell the steps apart by title and
 * text input mode, not by visibility alone. Clicks made with triggerClick arrive through the
 * message loop, so the helpers pump until the next step shows. A test calls makeLibrary first, and
 * one that loops over libraries takes down browser, manager and folders between rounds.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "preset_library/browser/PackChoiceButton.h"
#include "preset_library/browser/SavePackSelectionOverlay.h"
#include "tests/ui/support/PaintedImage.h"

namespace browsertest
{
using librarytest::bytesOf;

// INIT, two factory packs (Glitch, Harmonic) and the user packs given; each pack holds one
// preset so that it lists, and Alpha holds "Lead" (id "lead-1", tagged yellow).
class PresetBrowserSave : public BrowserFixture
{
protected:
    // Files and metadata are written before makeBrowser opens a browser on them. The two factory
    // packs are there whatever the argument, so an empty userPacks still gives a library with
    // packs, but with none to save in.
    void makeLibrary (const juce::StringArray& userPacks)
    {
        writeInitPreset();
        writePreset ("Glitch", "Basic.tovo", "Basic", "id-basic");
        writePreset ("Harmonic", "Choir.tovo", "Choir", "id-choir");
        for (const auto& name : userPacks)
            writePreset (name, "Seed.tovo", "Seed", "seed-" + name);
        if (userPacks.contains ("Alpha"))
            writePreset ("Alpha", "Lead.tovo", "Lead", "lead-1");
        // Colour tags are keyed by pack folder and file name, not by preset id. The entry for Lead
        // is written even when Alpha is not among the packs.
        writeLibraryMetadata ({ { "Glitch", R"({"isUserPack":false})" }, { "Harmonic", R"({"isUserPack":false})" } },
                              { { "Alpha/Lead.tovo", R"({"colourTag":"yellow"})" } });
        makeBrowser();
        plugin.state = juce::JSON::parse (R"({"pluginName":"TestPlug","gain":0.75})");
    }

    ConfirmCancelPanel& dialog() { return body().confirmCancelPanel; }
    SavePackSelectionOverlay& overlay() { return body().savePackSelectionOverlay; }

    // The browser's save button, pressed as a person presses it.
    void pressSave()
    {
        MouseSynth mouse (*browser);
        mouse.click (centreOf (body().saveButton));
    }

    // The name prompt answered with "continue".
    void typeName (const juce::String& typed)
    {
        // A failed ASSERT returns from this helper but not from the test that called it, which
        // then carries on.
        ASSERT_TRUE (dialog().isVisible());
        ASSERT_EQ (dialog().getTitle(), "Save preset");
        ASSERT_TRUE (dialog().isTextInputMode());
        EXPECT_EQ (dialog().getMessage(), "Preset name");
        EXPECT_EQ (dialog().actionButton.getName(), "continue");
        dialog().textEditor.setText (typed, juce::sendNotification);
        dialog().actionButton.triggerClick();
        // Waiting for the panel to hide is not enough: a reserved name, or a library left without
        // a user pack, brings the same panel back under another title.
        pumpUntil ([&] { return ! dialog().isVisible() || dialog().getTitle() != "Save preset"; }, 2000);
    }

    std::vector<std::string> cardNames()
    {
        std::vector<std::string> names;
        for (const auto& card : overlay().getCards())
            names.push_back (card->packName.toStdString());
        return names;
    }

    // at throws for a missing card instead of reading past the end. The overlay drops its cards
    // when it closes, so a new reference has to be taken each time it opens.
    PackChoiceButton& card (size_t i) { return *overlay().getCards().at (i); }

    // "create" on the no-pack message, then the pack prompt answered with `name`.
    void createPackFromTheMessage (const juce::String& name)
    {
        ASSERT_EQ (dialog().getTitle(), "No pack to save in");
        dialog().actionButton.triggerClick();
        // The message and the prompt are the same panel, so text input mode is the sign that the
        // prompt has replaced the message.
        pumpUntil ([&] { return dialog().isTextInputMode(); }, 2000);
        ASSERT_TRUE (dialog().isTextInputMode());
        ASSERT_EQ (dialog().getTitle(), "Create preset pack");
        dialog().textEditor.setText (name, juce::sendNotification);
        dialog().actionButton.triggerClick();
        pumpUntil ([&] { return pack (name) != nullptr; }, 2000);
        ASSERT_NE (pack (name), nullptr);
    }

    // Save and cancel both close the overlay, whether or not a file gets written, so its going is
    // the point to wait for. An overwrite question or a failure message is expected to be up by
    // then, as the tests look for it without pumping again.
    void pressOverlayButton (juce::Button& button)
    {
        button.triggerClick();
        pumpUntil ([&] { return ! overlay().isVisible(); }, 2000);
    }

    juce::var readPresetFile (const juce::String& pack, const juce::String& fileName)
    {
        // A missing or unreadable file parses to a void var, whose name reads as an empty string,
        // so a caller's comparison fails instead of crashing.
        return juce::JSON::parse (presetsFolder.getChildFile (pack).getChildFile (fileName));
    }
};

TEST_F (PresetBrowserSave, UserPacksGetCardsTheFirstIsChosenAndSaveUsesIt)
{
    makeLibrary ({ "Alpha", "Beta", "Gamma" });
    pressSave();
    typeName ("Fresh");

    ASSERT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getBounds(), body().presetList.getBounds());
    EXPECT_EQ (overlay().promptLabel.getText(), "Which pack do you want to save this preset in?");
    EXPECT_EQ (cardNames(), (std::vector<std::string> { "Alpha", "Beta", "Gamma" }));
    EXPECT_EQ (overlay().getSelectedPackFolder(), pack ("Alpha")->folder);

    // 638 wide: a 590-wide card area of three columns, the block starting 8 from its left.
    EXPECT_EQ (overlay().cardViewport.getWidth(), 590);
    // Three cards of 186 with two gaps of 8 take 574, and the 16 left of 590 is split into 8 at
    // each side. Each card starts 186 + 8 = 194 after the one before: 8, 202, 396.
    const juce::Rectangle<int> expected[] = { { 8, 0, 186, 200 }, { 202, 0, 186, 200 }, { 396, 0, 186, 200 } };
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ (card (i).getBounds(), expected[i]) << i;

    // Frames: white on the chosen card, dim grey on the others. Probed inside the left edge,
    // beside the name, below the picture.
    const PaintedImage painted (overlay(), 1.0f);
    const auto frameAt = [&] (size_t i)
    {
        // The cards sit inside a viewport, so their bounds are first turned into the overlay's
        // coordinates, which are the image's pixels at scale 1. The picture ends at 10 + 146 = 156
        // and the card at 200, so y 175 falls between the two.
        const auto area = overlay().getLocalArea (&card (i), card (i).getLocalBounds());
        return painted.at ((float) area.getX() + 20.0f, (float) area.getY() + 175.0f);
    };
    EXPECT_LE (channelDistance (frameAt (0), juce::Colours::white), 8) << frameAt (0).toDisplayString (true);
    for (size_t i : { 1u, 2u })
        EXPECT_LE (channelDistance (frameAt (i), juce::Colour (64, 64, 64)), 12) << i << " " << frameAt (i).toDisplayString (true);

    pressOverlayButton (overlay().saveButton);
    const auto file = presetsFolder.getChildFile ("Alpha").getChildFile ("Fresh.tovo");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (readPresetFile ("Alpha", "Fresh.tovo")["name"].toString(), "Fresh");
    EXPECT_TRUE (overlay().getCards().empty());
    EXPECT_FALSE (dialog().isVisible());

    // The new preset is the browser's selection, its row shown.
    ASSERT_NE (manager->getCurrentPreset(), nullptr);
    EXPECT_EQ (manager->getCurrentPreset()->file, file);
    auto* row = presetRow ("Fresh");
    ASSERT_NE (row, nullptr);
    EXPECT_TRUE (row->isCurrent());
    EXPECT_TRUE (body().presetList.getViewArea().intersects (row->getBounds()));
}

TEST_F (PresetBrowserSave, AChosenCardTakesThePresetAndCancelSavesNothing)
{
    makeLibrary ({ "Alpha", "Beta", "Gamma" });
    pressSave();
    typeName ("Pad");
    MouseSynth mouse (*browser);
    // Picking Gamma before cancelling gives the check after the second prompt its meaning: a
    // remembered choice would show Gamma there, not Alpha.
    mouse.click (centreOf (card (2)));
    EXPECT_EQ (overlay().getSelectedPackFolder(), pack ("Gamma")->folder);
    pressOverlayButton (overlay().cancelButton);
    EXPECT_FALSE (presetsFolder.getChildFile ("Gamma").getChildFile ("Pad.tovo").exists());
    EXPECT_TRUE (overlay().getCards().empty());

    pressSave();
    typeName ("Pad");
    EXPECT_EQ (overlay().getSelectedPackFolder(), pack ("Alpha")->folder) << "a new save starts on the first card";
    mouse.click (centreOf (card (1)));
    pressOverlayButton (overlay().saveButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Beta").getChildFile ("Pad.tovo").existsAsFile());
    // Alpha was chosen when the overlay opened, so a save that overlooked the click would have
    // landed here.
    EXPECT_FALSE (presetsFolder.getChildFile ("Alpha").getChildFile ("Pad.tovo").exists());
}

TEST_F (PresetBrowserSave, TypedNamesAreTrimmedAndBlankNamesDoNothing)
{
    makeLibrary ({ "Alpha" });
    // Tabs count as white space too. A null fileName marks text that trims to nothing, which
    // closes the prompt with no overlay and no message.
    const struct { const char* typed; const char* fileName; } cases[] = {
        { "  Night Drive  ", "Night Drive.tovo" },
        { "\tTabbed\t", "Tabbed.tovo" },
        { "   ", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases)
    {
        pressSave();
        typeName (c.typed);
        if (c.fileName == nullptr)
        {
            EXPECT_FALSE (overlay().isVisible()) << "'" << c.typed << "'";
            EXPECT_FALSE (dialog().isVisible());
            continue;
        }
        ASSERT_TRUE (overlay().isVisible()) << c.typed;
        EXPECT_EQ (overlay().getPresetName(), juce::String (c.typed).trim());
        pressOverlayButton (overlay().saveButton);
        EXPECT_EQ (readPresetFile ("Alpha", c.fileName)["name"].toString(), juce::String (c.typed).trim()) << c.typed;
    }
    // Seed and Lead from makeLibrary plus Night Drive and Tabbed; the blank names added nothing.
    EXPECT_EQ (presetsFolder.getChildFile ("Alpha").getNumberOfChildFiles (juce::File::findFiles), 4);
}

TEST_F (PresetBrowserSave, ReservedNamesAreRefusedAndThePromptComesBackWithTheName)
{
    makeLibrary ({ "Alpha" });
    // The name is compared without regard to case after trimming, while the message quotes the
    // trimmed text as it was typed: " INIT " is refused as "INIT".
    const struct { const char* typed; const char* message; } cases[] = {
        { "init", "\"init\" is reserved for the initial preset." },
        { " INIT ", "\"INIT\" is reserved for the initial preset." },
        { "Init", "\"Init\" is reserved for the initial preset." },
        { ".", "\".\" cannot be used as a preset name." },
        { "..", "\"..\" cannot be used as a preset name." },
    };
    const auto filesBefore = presetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true).size();
    for (const auto& c : cases)
    {
        pressSave();
        typeName (c.typed);
        EXPECT_FALSE (overlay().isVisible()) << c.typed;
        ASSERT_TRUE (dialog().isVisible()) << c.typed;
        EXPECT_EQ (dialog().getTitle(), "Choose another name");
        EXPECT_EQ (dialog().getMessage(), c.message);

        dialog().actionButton.triggerClick();
        pumpUntil ([&] { return dialog().isTextInputMode(); }, 2000);
        ASSERT_TRUE (dialog().isTextInputMode()) << c.typed;
        EXPECT_EQ (dialog().getTitle(), "Save preset");
        EXPECT_EQ (dialog().textEditor.getText(), juce::String (c.typed).trim());
        dialog().cancelButton.triggerClick();
        pumpUntil ([&] { return ! dialog().isVisible(); }, 2000);
    }
    EXPECT_EQ (presetsFolder.findChildFiles (juce::File::findFilesAndDirectories, true).size(), filesBefore);
}

TEST_F (PresetBrowserSave, AnExistingNameAsksBeforeOverwriting)
{
    const struct { const char* answer; bool replaced; } cases[] = { { "continue", true }, { "cancel", false } };
    for (const auto& c : cases)
    {
        makeLibrary ({ "Alpha", "Beta" });
        const auto file = presetsFolder.getChildFile ("Alpha").getChildFile ("Lead.tovo");
        const auto before = bytesOf (file);

        pressSave();
        typeName ("Lead");
        pressOverlayButton (overlay().saveButton);

        ASSERT_TRUE (dialog().isVisible()) << c.answer;
        EXPECT_EQ (dialog().getTitle(), "Overwrite preset");
        EXPECT_EQ (dialog().getMessage(), "The preset \"Lead\" already exists in this pack. Do you want to overwrite it?");
        EXPECT_EQ (dialog().actionButton.getName(), "continue");
        EXPECT_EQ (bytesOf (file), before) << "nothing before the answer";

        (c.replaced ? dialog().actionButton : dialog().cancelButton).triggerClick();
        pumpUntil ([&] { return ! dialog().isVisible(); }, 2000);

        if (c.replaced)
        {
            // Overwriting makes a new preset in the old file. The id is a new one and the state is
            // the plug-in's, hence the gain of 0.75 set in makeLibrary, but the yellow tag stays,
            // since it is stored under Alpha/Lead.tovo and that path has not changed.
            const auto written = readPresetFile ("Alpha", "Lead.tovo");
            EXPECT_EQ (written["name"].toString(), "Lead");
            EXPECT_NE (written["preset_id"].toString(), "lead-1");
            EXPECT_TRUE (written["preset_id"].toString().isNotEmpty());
            EXPECT_EQ ((double) written["state"]["gain"], 0.75);
            ASSERT_NE (preset ("Alpha", "Lead"), nullptr);
            EXPECT_EQ (preset ("Alpha", "Lead")->colourTag, PresetColourTag::yellow);
        }
        else
        {
            EXPECT_EQ (bytesOf (file), before);
        }

        // The browser shows the manager's data, so it goes before the manager, and both go before
        // the folders they were built on. The last round leaves both pointers null for the
        // fixture's teardown.
        browser.reset();
        manager.reset();
        presetsFolder.deleteRecursively();
        settingsFolder.deleteRecursively();
    }
}

TEST_F (PresetBrowserSave, ManyPacksScrollAndTheLastCardCanBeChosen)
{
    juce::StringArray names;
    // Two digits keep text order and number order alike, so that index 14 is Pack 15; without the
    // padding Pack 10 would sort before Pack 2.
    for (int i = 1; i <= 15; ++i)
        names.add ("Pack " + juce::String (i).paddedLeft ('0', 2));
    makeLibrary (names);

    pressSave();
    typeName ("Deep");
    ASSERT_EQ (overlay().getCards().size(), 15u);
    auto& viewport = overlay().cardViewport;
    auto& last = card (14);
    EXPECT_GT (overlay().cardArea.getHeight(), viewport.getHeight());
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());

    // Out of sight, a click where the card would be does not reach it.
    MouseSynth mouse (*browser);
    EXPECT_FALSE (viewport.getViewArea().contains (last.getBounds()));
    EXPECT_NE (mouse.targetAt (centreOf (last)), &last);

    // One wheel step at a time until the whole card is in view. The limit of 40 ends the loop if
    // the wheel moves nothing, and the assertion after it then prints the position reached.
    for (int i = 0; i < 40 && ! viewport.getViewArea().contains (last.getBounds()); ++i)
        mouse.wheel (centreOf (viewport), -1.0f);
    ASSERT_TRUE (viewport.getViewArea().contains (last.getBounds())) << viewport.getViewPositionY();

    mouse.click (centreOf (last));
    EXPECT_EQ (overlay().getSelectedPackFolder(), pack ("Pack 15")->folder);
    pressOverlayButton (overlay().saveButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Pack 15").getChildFile ("Deep.tovo").existsAsFile());
}

TEST_F (PresetBrowserSave, CardsFollowPacksMadeOrRemovedWhileTheOverlayIsOpen)
{
    // Card 1, Beta, is chosen before each change. A new pack leaves that choice alone, while
    // removing Beta itself moves it to the first card left. The second lambda returns right after
    // deletePack, because deleting changes the list that its loop is walking through.
    const struct { const char* what; std::function<void (PresetManager&)> change; std::vector<std::string> cards; const char* chosen; } cases[] = {
        { "a pack made", [] (PresetManager& m) { m.createPack ("Delta"); }, { "Alpha", "Beta", "Delta" }, "Beta" },
        { "the chosen pack removed", [] (PresetManager& m) { for (const auto& p : m.getPacks()) if (p.name == "Beta") { m.deletePack (p); return; } },
          { "Alpha" }, "Alpha" },
    };
    for (const auto& c : cases)
    {
        makeLibrary ({ "Alpha", "Beta" });
        pressSave();
        typeName ("Fresh");
        MouseSynth mouse (*browser);
        mouse.click (centreOf (card (1)));

        c.change (*manager);
        // Checked without pumping: the overlay has to follow the manager's change within the call
        // itself.
        EXPECT_TRUE (overlay().isVisible()) << c.what;
        EXPECT_EQ (cardNames(), c.cards) << c.what;
        EXPECT_EQ (overlay().getSelectedPackFolder(), pack (c.chosen)->folder) << c.what;
        EXPECT_EQ (overlay().getPresetName(), "Fresh");

        pressOverlayButton (overlay().saveButton);
        EXPECT_TRUE (presetsFolder.getChildFile (c.chosen).getChildFile ("Fresh.tovo").existsAsFile()) << c.what;

        browser.reset();
        manager.reset();
        presetsFolder.deleteRecursively();
        settingsFolder.deleteRecursively();
    }
}

TEST_F (PresetBrowserSave, WithoutAUserPackAMessageOffersToCreateOne)
{
    makeLibrary ({});
    pressSave();
    EXPECT_FALSE (overlay().isVisible());
    ASSERT_TRUE (dialog().isVisible());
    EXPECT_EQ (dialog().getTitle(), "No pack to save in");
    EXPECT_EQ (dialog().getMessage(), "Presets are saved in your own packs. Create one first?");
    EXPECT_EQ (dialog().actionButton.getName(), "create");
    EXPECT_TRUE (dialog().cancelButton.isVisible());

    // "create" leads to the pack prompt, and the save goes on into the new pack.
    createPackFromTheMessage ("Mine");
    // Here the name comes after the pack, since the missing pack was noticed before the name
    // prompt opened.
    typeName ("First");
    EXPECT_EQ (cardNames(), (std::vector<std::string> { "Mine" }));
    pressOverlayButton (overlay().saveButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Mine").getChildFile ("First.tovo").existsAsFile());
}

TEST_F (PresetBrowserSave, PacksGoneWhileTheNameIsTypedGiveTheSameMessageAndTheSaveKeepsTheName)
{
    makeLibrary ({ "Alpha" });
    pressSave();
    // The pack goes while the name prompt is open. The look for a user pack at the press of the
    // save button has already passed, so it is the one after the name that has to catch this.
    presetsFolder.getChildFile ("Alpha").deleteRecursively();
    manager->reloadDatabase();
    typeName ("Late");
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (dialog().getTitle(), "No pack to save in");

    createPackFromTheMessage ("Mine");
    // The name is already known, so the save goes straight to the overlay and does not ask for it
    // again.
    EXPECT_FALSE (dialog().isVisible());
    ASSERT_TRUE (overlay().isVisible());
    EXPECT_EQ (overlay().getPresetName(), "Late");
    EXPECT_EQ (cardNames(), (std::vector<std::string> { "Mine" }));
    pressOverlayButton (overlay().saveButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Mine").getChildFile ("Late.tovo").existsAsFile());
}

TEST_F (PresetBrowserSave, CancellingThePackPromptEndsTheSave)
{
    makeLibrary ({});
    const auto packsBefore = manager->getPacks().size();
    pressSave();
    dialog().actionButton.triggerClick();
    pumpUntil ([&] { return dialog().isTextInputMode(); }, 2000);
    ASSERT_EQ (dialog().getTitle(), "Create preset pack");
    dialog().cancelButton.triggerClick();
    // A fixed wait, not pumpUntil: the test is that no further prompt, overlay or pack turns up,
    // so there is no event to wait for.
    pumpMessages (50);
    EXPECT_FALSE (dialog().isVisible());
    EXPECT_FALSE (overlay().isVisible());
    EXPECT_EQ (manager->getPacks().size(), packsBefore);
}

TEST_F (PresetBrowserSave, AFailedSaveSaysSo)
{
    // The first case blocks the file name with a folder, so the pack is still there but the file
    // cannot be made. The second removes the pack's folder without telling the manager, after the
    // cards were built. Each has to give its own message.
    const struct { const char* what; std::function<void (const juce::File& alpha, PresetManager&)> breakIt; const char* message; } cases[] = {
        { "a folder where the file goes", [] (const juce::File& alpha, PresetManager&) { alpha.getChildFile ("Fresh.tovo").createDirectory(); },
          "The pack \"Alpha\" cannot be written to." },
        { "the pack's folder removed elsewhere", [] (const juce::File& alpha, PresetManager&) { alpha.deleteRecursively(); },
          "The pack \"Alpha\" no longer exists." },
    };
    for (const auto& c : cases)
    {
        makeLibrary ({ "Alpha", "Beta" });
        pressSave();
        typeName ("Fresh");
        ASSERT_TRUE (overlay().isVisible()) << c.what;
        c.breakIt (presetsFolder.getChildFile ("Alpha"), *manager);
        pressOverlayButton (overlay().saveButton);

        ASSERT_TRUE (dialog().isVisible()) << c.what;
        EXPECT_EQ (dialog().getTitle(), "Preset not saved") << c.what;
        EXPECT_EQ (dialog().getMessage(), c.message) << c.what;
        // existsAsFile is false for a folder, so the blocking folder of the first case does not
        // count as a saved preset.
        EXPECT_FALSE (presetsFolder.getChildFile ("Alpha").getChildFile ("Fresh.tovo").existsAsFile()) << c.what;
        EXPECT_EQ (presetRow ("Fresh"), nullptr);
        // Applies to the second case: after the failed save the manager no longer lists the
        // vanished pack.
        if (! presetsFolder.getChildFile ("Alpha").exists())
            EXPECT_EQ (pack ("Alpha"), nullptr) << "the lists are rescanned";

        browser.reset();
        manager.reset();
        presetsFolder.deleteRecursively();
        settingsFolder.deleteRecursively();
    }
}

TEST_F (PresetBrowserSave, ACardWithoutAPictureShowsTheDefaultOne)
{
    makeLibrary ({ "Alpha" });
    ASSERT_FALSE (pack ("Alpha")->thumbnail.existsAsFile());
    pressSave();
    typeName ("Fresh");
    ASSERT_EQ (overlay().getCards().size(), 1u);

    // The picture square (146 x 146 inside the card's 20 / 10 margins) is not left black.
    const PaintedImage painted (overlay(), 1.0f);
    const auto area = overlay().getLocalArea (&card (0), juce::Rectangle<int> (20, 10, 146, 146));
    const int black = countPixelsNear (painted, area, juce::Colours::black, 6);
    // Half of 146 * 146 = 21316 pixels is 10658. The default picture may have dark parts, but
    // fewer near-black pixels than that.
    EXPECT_LT (black, area.getWidth() * area.getHeight() / 2) << black;
}
}
