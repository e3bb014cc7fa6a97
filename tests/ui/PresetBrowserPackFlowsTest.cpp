/*
 * Drives the flows that change packs, namely create, rename, delete, picture, export and import,
 * from the button press to the dialog's words and the files left on disk. Presses and chooser
 * answers travel through the message loop, so the helpers pump it after each step. A flow that
 * needs files stores a request and an answer function in the fixture, and answerChooser completes
 * it later. All questions and messages share one dialog panel that can queue them, so a case has
 * to dismiss its message before the next one starts. Refused and cancelled actions are checked on
 * disk as well as on screen.
 */
#include "tests/ui/PresetBrowserFixture.h"

#include "preset_library/browser/PictureCache.h"
#include "tests/preset_library/PackFixture.h"
#include "tests/support/HostileFiles.h"
#include "tests/ui/support/PaintedImage.h"

#include <unistd.h>

namespace browsertest
{
using Impl = PresetBrowserComponent::Impl;

// Packs: "Glitch" (factory), "Locked" (a protected name), "Alpha" and "Beta" (the user's). The
// file chooser is replaced by one that records what it was asked and answers later, from the
// message loop, as a native chooser does.
class PresetBrowserPackFlows : public BrowserFixture
{
protected:
    void SetUp() override
    {
        // The picture cache is static and outlives a test, so it is emptied before and after each
        // one; otherwise a picture from an earlier library could be served here.
        PictureCache::clear();
        writeInitPreset();
        writePreset ("Glitch", "G.tovo", "G", "id-g");
        writePreset ("Locked", "L.tovo", "L", "id-l");
        writePreset ("Alpha", "A.tovo", "A", "id-a");
        writePreset ("Beta", "B.tovo", "B", "id-b");
        // Written before makeManager, so the manager finds the entry that makes Glitch a factory
        // pack.
        writeLibraryMetadata ({ { "Glitch", R"({"isUserPack":false})" } }, {});
        auto o = options();
        // The init preset's name is reserved for packs too, in any letter case.
        o.initPresetName = "INIT";
        o.protectedPackNames = { "Locked" };
        // makeBrowser keeps a manager that already exists, so building it here is what puts these
        // options to use.
        makeManager (o);
        makeBrowserWithScriptedChooser();
        // Holds archives and pictures the tests choose or export, apart from the library's own
        // folders.
        outside = root.getChildFile ("outside");
        outside.createDirectory();
    }

    void TearDown() override { PictureCache::clear(); }

    // Separate from SetUp because a test that destroys the panel builds a second one over the same
    // library.
    void makeBrowserWithScriptedChooser()
    {
        makeBrowser();
        body().launchChooser = [this] (const Impl::ChooserRequest& request, Impl::ChooserAnswer answer)
        {
            requests.push_back (request);
            // Only one answer is held, so a chooser opened before this one was answered replaces
            // it.
            pendingAnswer = std::move (answer);
        };
    }

    ConfirmCancelPanel& dialog() { return body().confirmCancelPanel; }

    void answerChooser (juce::Array<juce::File> files)
    {
        ASSERT_TRUE (pendingAnswer != nullptr) << "no chooser is open";
        // exchange empties the member before the answer is posted, so the answer is given once,
        // and a chooser opened by it can store its own answer without being overwritten. The files
        // are captured by value because the call runs later.
        juce::MessageManager::callAsync ([answer = std::exchange (pendingAnswer, {}), files] { answer (files); });
        pumpMessages (30);
    }

    void click (juce::Button& button)
    {
        // triggerClick posts the click instead of running it, hence the pump. It needs no visible
        // button, which lets tests press the entries of a card's menu without opening it.
        button.triggerClick();
        pumpMessages (30);
    }

    void typeAndConfirm (const juce::String& text)
    {
        ASSERT_TRUE (dialog().isTextInputMode());
        // Setting the text sends no notification; the press of actionButton alone submits it.
        dialog().textEditor.setText (text, juce::dontSendNotification);
        click (dialog().actionButton);
    }

    // The reference points into the pack list, so fetch it again after anything that may rebuild
    // the cards. A missing card throws, since a reference has no null to return.
    PackCell& card (const juce::String& packName)
    {
        for (const auto& row : body().packList.getRows())
            if (auto* cell = dynamic_cast<PackCell*> (row.get()))
                if (cell->getPack()->name == packName)
                    return *cell;
        ADD_FAILURE() << "no card for " << packName;
        throw std::runtime_error ("no card");
    }

    // Like card, throws when there is no such pack. The reference points into the manager's packs
    // and must not be kept across a change or rescan of the library.
    const PackInfo& packNamed (const juce::String& name)
    {
        const auto* p = pack (name);
        if (p == nullptr)
            throw std::runtime_error ("no pack " + name.toStdString());
        return *p;
    }

    // The library's settings file made unwritable in a way that holds for root too.
    void breakSettingsFile()
    {
        // A directory takes the place of the lock file, so the lock cannot be opened as a file,
        // whatever rights the user has. The folder inside keeps it from being removed by a plain
        // delete.
        const auto lockFile = settingsFolder.getChildFile (".preset_metadata.xml.lock");
        lockFile.deleteFile();
        ASSERT_TRUE (lockFile.getChildFile ("in-the-way").createDirectory().wasOk());
    }

    // The library's working folder for imports. Tests expect it to be empty once an import has
    // ended in any way.
    juce::File operations() const { return settingsFolder.getChildFile ("tmp_op"); }

    juce::File archiveOf (const juce::String& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        // The builder owns the streams and reads them only in writeToStream. The true makes each
        // stream keep its own copy of the content.
        juce::ZipFile::Builder builder;
        for (const auto& [path, content] : entries)
            builder.addEntry (new juce::MemoryInputStream (content.data(), content.size(), true), 9, path, juce::Time());
        const auto file = outside.getChildFile (name);
        // FileOutputStream appends to an existing file, so an earlier archive of the same name has
        // to go first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk());
        builder.writeToStream (out, nullptr);
        return file;
    }

    // A minimal preset file. The default plugin name is the one this library accepts; another,
    // such as "OtherPlug", makes the pack foreign.
    static std::string presetOf (const juce::String& name, const juce::String& plugin = "TestPlug")
    {
        return ("{\"name\":\"" + name + "\",\"plugin\":\"" + plugin + "\",\"state\":{\"gain\":0.5}}").toStdString();
    }

    std::vector<Impl::ChooserRequest> requests;
    // Set while a chooser is open, null otherwise.
    Impl::ChooserAnswer pendingAnswer;
    juce::File outside;
};

//==============================================================================
TEST_F (PresetBrowserPackFlows, CreatingAPackChecksTheNameBeforeTheLibraryIsAsked)
{
    // A name is trimmed first: "  Echo  " creates Echo, and a blank one closes the dialog without
    // a word. Reserved and taken names are compared without regard to case. A reserved name is
    // quoted as typed, a taken one as the existing pack spells it, so "beta" is answered with
    // "Beta".
    const struct
    {
        const char* typed;
        const char* createdFolder; // null: nothing is created
        const char* message;       // null: no message
    } cases[] = {
        { "Delta", "Delta", nullptr },
        { "  Echo  ", "Echo", nullptr },
        { "   ", nullptr, nullptr },
        { "init", nullptr, "\"init\" is a reserved name. Please choose another one." },
        { "INIT", nullptr, "\"INIT\" is a reserved name. Please choose another one." },
        { ".", nullptr, "\".\" cannot be a pack name. Please choose another one." },
        { "..", nullptr, "\"..\" cannot be a pack name. Please choose another one." },
        { "sequencer", nullptr, "\"sequencer\" is a reserved name. Please choose another one." },
        { "Packs", nullptr, "\"Packs\" is a reserved name. Please choose another one." },
        { "Thumbnail", nullptr, "\"Thumbnail\" is a reserved name. Please choose another one." },
        { "thumbnails", nullptr, "\"thumbnails\" is a reserved name. Please choose another one." },
        { "Alpha", nullptr, "A pack named \"Alpha\" already exists. Please choose another name." },
        { "beta", nullptr, "A pack named \"Beta\" already exists. Please choose another name." },
        { "Glitch", nullptr, "A pack named \"Glitch\" already exists. Please choose another name." },
    };

    for (const auto& c : cases)
    {
        // Folders are counted instead of looked up by the typed name, because "." and ".." name
        // folders that exist anyway.
        const auto foldersBefore = presetsFolder.findChildFiles (juce::File::findDirectories, false, "*").size();
        click (body().createPackButton);
        ASSERT_TRUE (dialog().isVisible()) << c.typed;
        EXPECT_EQ (dialog().getTitle(), "Create preset pack");
        EXPECT_EQ (dialog().getMessage(), "Type the pack name");
        EXPECT_EQ (dialog().actionButton.getName(), "create");
        EXPECT_EQ (dialog().textEditor.getText(), "");

        typeAndConfirm (c.typed);

        const auto foldersAfter = presetsFolder.findChildFiles (juce::File::findDirectories, false, "*").size();
        if (c.createdFolder != nullptr)
        {
            EXPECT_TRUE (presetsFolder.getChildFile (c.createdFolder).isDirectory()) << c.typed;
            EXPECT_NE (pack (c.createdFolder), nullptr) << c.typed;
            EXPECT_TRUE (std::find (packCards().begin(), packCards().end(), c.createdFolder) != packCards().end()) << c.typed;
        }
        else
        {
            EXPECT_EQ (foldersAfter, foldersBefore) << c.typed;
        }

        if (c.message != nullptr)
        {
            EXPECT_TRUE (dialog().isVisible()) << c.typed;
            EXPECT_EQ (dialog().getTitle(), "Pack not created") << c.typed;
            EXPECT_EQ (dialog().getMessage(), c.message) << c.typed;
            // Closes the message, so the check that no dialog is left holds for every case.
            click (dialog().actionButton);
        }
        EXPECT_FALSE (dialog().isVisible()) << c.typed;
    }
}

TEST_F (PresetBrowserPackFlows, RenamingStartsFromTheNameAndRefusesTakenOrReservedNames)
{
    // The cases build on each other and must stay in this order: Alpha becomes Gamma, then gamma,
    // and the rest are refused. Changing only the case has to pass although the name is then
    // taken, by the pack itself.
    const struct
    {
        const char* pack;
        const char* typed;
        const char* folderAfter;
        const char* message;
    } cases[] = {
        { "Alpha", "Gamma", "Gamma", nullptr },
        { "Gamma", "Gamma", "Gamma", nullptr }, // unchanged: nothing to do, nothing said
        { "Gamma", "gamma", "gamma", nullptr }, // a change of case only
        { "gamma", "Beta", "gamma", "A pack named \"Beta\" already exists. Please choose another name." },
        { "gamma", "Thumbnails", "gamma", "\"Thumbnails\" is a reserved name. Please choose another one." },
        { "gamma", "Init", "gamma", "\"Init\" is a reserved name. Please choose another one." },
        { "gamma", "..", "gamma", "\"..\" cannot be a pack name. Please choose another one." },
    };

    for (const auto& c : cases)
    {
        auto& cell = card (c.pack);
        click (cell.editButton);
        ASSERT_TRUE (cell.isMenuOpen()) << c.pack;
        click (cell.editPanel.renameButton);
        ASSERT_TRUE (dialog().isVisible());
        EXPECT_EQ (dialog().getTitle(), "Rename preset pack");
        EXPECT_EQ (dialog().getMessage(), "Type the new pack name");
        EXPECT_EQ (dialog().actionButton.getName(), "rename");
        EXPECT_EQ (dialog().textEditor.getHighlightedText(), c.pack) << "the old name is selected, so typing replaces it";

        typeAndConfirm (c.typed);

        // For a refused name folderAfter is the old name, so the same two checks show that the
        // pack stayed where it was.
        EXPECT_TRUE (presetsFolder.getChildFile (c.folderAfter).isDirectory()) << c.typed;
        EXPECT_NE (pack (c.folderAfter), nullptr) << c.typed;
        if (c.message != nullptr)
        {
            EXPECT_EQ (dialog().getTitle(), "Pack not renamed") << c.typed;
            EXPECT_EQ (dialog().getMessage(), c.message) << c.typed;
            click (dialog().actionButton);
        }
        EXPECT_FALSE (dialog().isVisible()) << c.typed;
    }
    // The factory pack leads although Beta sorts before it. The others follow by name without
    // regard to case; a case-sensitive order would put gamma after Locked.
    EXPECT_EQ (packCards(), (std::vector<std::string> { "Glitch", "Beta", "gamma", "Locked" }));
}

TEST_F (PresetBrowserPackFlows, ProtectedPacksGetTheReadOnlyWarningFromEveryPackAction)
{
    using Flow = void (Impl::*) (const PackInfo&);
    // All four actions take the pack alone, so one loop can call them directly. This also reaches
    // them for Glitch, whose card hides its edit button.
    const Flow flows[] = { &Impl::showRenamePackDialog, &Impl::deletePack, &Impl::choosePackImage, &Impl::exportPack };
    // The two packs are protected in different ways, Glitch by its metadata entry and Locked by
    // the name list in the options.
    for (const char* name : { "Glitch", "Locked" })
        for (auto flow : flows)
        {
            // Without this, the warning left by the previous action would satisfy the checks for
            // the next.
            dialog().dismissAll();
            (body().*flow) (packNamed (name));
            pumpMessages (10);
            EXPECT_EQ (dialog().getTitle(), "Read-only preset content") << name;
            EXPECT_EQ (dialog().getMessage(), "\"" + juce::String (name) + "\" is read-only and cannot be modified or deleted.");
            EXPECT_TRUE (presetsFolder.getChildFile (name).isDirectory());
        }
    EXPECT_TRUE (requests.empty()) << "no chooser opens for a protected pack";
    EXPECT_FALSE (card ("Glitch").editButton.isVisible());
}

TEST_F (PresetBrowserPackFlows, DeletingAsksFirstThenRemovesThePackAndSelectsTheFirst)
{
    // The index is the element's distance from the start of the manager's pack array. For Glitch,
    // Alpha, Beta, Locked it is 2, so the 0 expected at the end has to come from the deletion.
    body().selectedPackIndex = (int) std::distance (manager->getPacks().data(), &packNamed ("Beta"));
    auto& cell = card ("Alpha");
    click (cell.editButton);
    click (cell.editPanel.deleteButton);
    EXPECT_EQ (dialog().getTitle(), "Delete pack Alpha");
    EXPECT_EQ (dialog().getMessage(), "Are you sure you want to delete this preset pack?");
    EXPECT_EQ (dialog().actionButton.getName(), "delete");

    click (dialog().cancelButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Alpha").isDirectory()) << "cancel keeps it";

    // The card is looked up again instead of using the reference taken before the first dialog.
    click (card ("Alpha").editPanel.deleteButton);
    click (dialog().actionButton);
    EXPECT_FALSE (presetsFolder.getChildFile ("Alpha").exists());
    EXPECT_EQ (pack ("Alpha"), nullptr);
    EXPECT_EQ (body().selectedPackIndex, 0);
    EXPECT_FALSE (dialog().isVisible()) << "success says nothing";
}

TEST_F (PresetBrowserPackFlows, DeletingAPackWhoseFolderVanishedSaysSoAndRescans)
{
    // Removed behind the manager's back, so the pack is still listed when its delete button is
    // pressed.
    ASSERT_TRUE (presetsFolder.getChildFile ("Beta").deleteRecursively());
    click (card ("Beta").editPanel.deleteButton);
    // The missing folder is noticed before the confirmation, so the first dialog is already the
    // message.
    EXPECT_EQ (dialog().getTitle(), "Pack not found");
    EXPECT_EQ (dialog().getMessage(), "\"Beta\" no longer exists on disk. The list has been refreshed.");
    // The rescan may finish after the dialog appears, so the loop runs until the pack is gone, for
    // at most two seconds.
    pumpUntil ([&] { return pack ("Beta") == nullptr; }, 2000);
    EXPECT_EQ (pack ("Beta"), nullptr);
    EXPECT_EQ (packCards(), (std::vector<std::string> { "Glitch", "Alpha", "Locked" }));
}

TEST_F (PresetBrowserPackFlows, AnUnwritableSettingsFileIsReportedByEachFlowThatWritesIt)
{
    breakSettingsFile();
    // Each act runs a whole flow, its dialogs included, up to the failure message. Failed flows
    // leave the packs alone, so later cases still find Alpha and Beta.
    const struct
    {
        std::function<void()> act;
        const char* title;
        const char* message;
    } cases[] = {
        { [this] { click (body().createPackButton); typeAndConfirm ("Zeta"); },
          "Pack not created", "\"Zeta\" could not be created: the presets folder or the library's settings file cannot be written." },
        { [this] { click (card ("Alpha").editPanel.renameButton); typeAndConfirm ("Omega"); },
          "Pack not renamed", "\"Alpha\" could not be renamed: its folder or the library's settings file cannot be written." },
        { [this] { click (card ("Beta").editPanel.deleteButton); click (dialog().actionButton); },
          "Pack not deleted", "\"Beta\" could not be deleted: it holds write-protected files, or the library's settings file cannot be written." },
    };
    for (const auto& c : cases)
    {
        c.act();
        EXPECT_EQ (dialog().getTitle(), c.title);
        EXPECT_EQ (dialog().getMessage(), c.message);
        dialog().dismissAll();
    }
    // Folder and settings have to agree after a failure, so no new folder may stay, a renamed one
    // gets its old name back, and a deletion must not start.
    EXPECT_FALSE (presetsFolder.getChildFile ("Zeta").exists());
    EXPECT_TRUE (presetsFolder.getChildFile ("Alpha").isDirectory()) << "a rename whose tags cannot follow is undone";
    EXPECT_TRUE (presetsFolder.getChildFile ("Beta").isDirectory()) << "nothing is deleted while its tags cannot go too";
}

//==============================================================================
TEST_F (PresetBrowserPackFlows, APictureIsChosenThroughTheChooserAndShowsOnTheCard)
{
    const auto png = outside.getChildFile ("blue.png");
    librarytest::writePicture (png, 64, 64, juce::Colours::blue);
    const auto missing = outside.getChildFile ("gone.png");
    const auto huge = outside.getChildFile ("huge.png");
    // A file that declares 30000 x 30000 pixels, far over the limit of 4096. At 4 bytes a pixel it
    // would take 3.6 GB to decode, so the refusal has to rest on the declared size.
    const auto hugeBytes = librarytest::pngDeclaring (30000, 30000);
    ASSERT_TRUE (huge.replaceWithData (hugeBytes.getData(), hugeBytes.getSize()));

    // A file that is not there and a cancelled chooser, written as an empty File, both end without
    // a message. The usable picture comes last, because the painting check after the loop needs it
    // in place.
    const struct
    {
        juce::File chosen;
        bool shown;
        const char* message;
    } cases[] = {
        { missing, false, nullptr },
        { huge, false, "\"huge.png\" was not used for \"Alpha\". Choose a PNG or JPEG of at most 4096 x 4096 pixels and 16 MiB." },
        { juce::File(), false, nullptr },
        { png, true, nullptr },
    };

    for (const auto& c : cases)
    {
        // Compared as text afterwards, so any change to the metadata by a case without a new
        // picture shows.
        const auto metadataBefore = juce::JSON::toString (readMetadata());
        click (card ("Alpha").editPanel.imageButton);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].title, "Choose pack image");
        EXPECT_EQ (requests[0].initialFileOrDirectory, juce::File());
        EXPECT_EQ (requests[0].patterns, "*.png;*.jpg;*.jpeg");
        EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
        // Emptied so that the next case again expects exactly one request.
        requests.clear();

        // A cancelled chooser answers with an empty array, not with an array holding an empty
        // file.
        answerChooser (c.chosen == juce::File() ? juce::Array<juce::File>() : juce::Array<juce::File> { c.chosen });

        if (c.message != nullptr)
        {
            EXPECT_EQ (dialog().getTitle(), "Pack picture not changed");
            EXPECT_EQ (dialog().getMessage(), c.message);
            click (dialog().actionButton);
        }
        EXPECT_FALSE (dialog().isVisible()) << c.chosen.getFileName();
        if (! c.shown)
        {
            EXPECT_EQ (juce::JSON::toString (readMetadata()), metadataBefore) << c.chosen.getFileName();
        }
    }

    auto& cell = card ("Alpha");
    // The cell is painted on its own, so the points are in its coordinates. The one read lies 40
    // units below the card's top edge, on the picture.
    PaintedImage painted (cell, 1.0f);
    const auto centre = cell.cardBounds().getCentre();
    EXPECT_LT (channelDistance (painted.at (centre.x, cell.cardBounds().getY() + 40), juce::Colours::blue), 8);
}

// Pictures that pass the checks of their chunks and markers but do not decode (they crashed
// JUCE's decoders): an archive holding one as its pack's picture imports the presets, says the
// picture was not used, and the card shows the pack's default picture; chosen as a pack's picture, one is refused with the
// oversized ones.
TEST_F (PresetBrowserPackFlows, PicturesThatDoNotDecodeAreNeitherImportedNorChosenAsAPacksPicture)
{
    int n = 0;
    for (const auto& crafted : hostile::picturesThatCrashedTheDecoders())
    {
        SCOPED_TRACE (crafted.name);
        // A new pack name for each picture, so no import runs into the question about overwriting
        // an existing pack.
        const juce::String packName = "Crafted" + juce::String (++n);
        // The length is given explicitly because picture data may contain zero bytes.
        const std::string bytes (static_cast<const char*> (crafted.bytes.getData()), crafted.bytes.getSize());
        const auto extension = juce::File (crafted.name).getFileExtension();
        click (body().importButton);
        answerChooser ({ archiveOf (packName + ".ztovo", { { (packName + "/P.tovo").toStdString(), presetOf ("P") },
                                                           { (packName + "/Cover" + extension).toStdString(), bytes } }) });
        // The pack is imported all the same; the message only tells that its picture was left out.
        EXPECT_TRUE (dialog().getMessage().contains ("its picture was not used")) << dialog().getMessage();
        click (dialog().actionButton);
        EXPECT_TRUE (presetsFolder.getChildFile (packName + "/P.tovo").existsAsFile());
        // A refused picture must not be copied to the thumbnails folder either, where it would be
        // found again later.
        EXPECT_FALSE (settingsFolder.getChildFile ("thumbnails/" + packName + extension).exists());
        PaintedImage painted (card (packName), 1.0f);
        EXPECT_TRUE (card (packName).thumbnailImage.isValid()) << "the default picture";

        const auto chosen = outside.getChildFile (crafted.name);
        ASSERT_TRUE (chosen.replaceWithData (crafted.bytes.getData(), crafted.bytes.getSize()));
        click (card ("Alpha").editPanel.imageButton);
        // The request is not examined here; the answer that goes with it is still pending and is
        // given next.
        requests.clear();
        answerChooser ({ chosen });
        EXPECT_EQ (dialog().getTitle(), "Pack picture not changed");
        click (dialog().actionButton);
        EXPECT_FALSE (settingsFolder.getChildFile ("thumbnails/Alpha" + extension).exists());
    }
}

//==============================================================================
TEST_F (PresetBrowserPackFlows, ExportAsksTheChooserForAZtovoFileInDocuments)
{
    click (card ("Alpha").editPanel.exportButton);
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Export preset pack");
    // The suggested name is the pack's own with the .ztovo extension.
    EXPECT_EQ (requests[0].initialFileOrDirectory,
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Alpha.ztovo"));
    EXPECT_EQ (requests[0].patterns, "*.ztovo");
    // The chooser itself warns about overwriting, but only for the exact name picked; names the
    // flow changes afterwards need its own question.
    EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                      | juce::FileBrowserComponent::warnAboutOverwriting);
}

TEST_F (PresetBrowserPackFlows, ExportWritesAZtovoFileAndAsksBeforeReplacingOneTheChooserDidNotName)
{
    const auto old = std::string ("an older archive");
    // Whatever is chosen, the archive ends in .ztovo: x.zip gives x.ztovo and w gives w.ztovo. The
    // chooser checked y.zip, not y.ztovo, so an existing y.ztovo needs a question of its own.
    const struct
    {
        const char* chosen;
        bool existsBefore;
        const char* answer; // "replace", "cancel" or null when nothing is asked
        bool written;
    } cases[] = {
        { "x.zip", false, nullptr, true },
        { "y.zip", true, "cancel", false },
        { "y.zip", true, "replace", true },
        { "z.ztovo", true, nullptr, true }, // the chooser warned about this very name
        { "w", false, nullptr, true },
    };

    for (const auto& c : cases)
    {
        const auto chosen = outside.getChildFile (c.chosen);
        const auto archive = chosen.getParentDirectory().getChildFile (chosen.getFileNameWithoutExtension() + ".ztovo");
        // y.ztovo occurs in two cases, so what the earlier one left is removed before the starting
        // state is set up.
        archive.deleteFile();
        if (c.existsBefore)
        {
            ASSERT_TRUE (archive.replaceWithText (old));
        }

        click (card ("Alpha").editPanel.exportButton);
        answerChooser ({ chosen });

        if (c.answer != nullptr)
        {
            ASSERT_TRUE (dialog().isVisible()) << c.chosen;
            EXPECT_EQ (dialog().getTitle(), "Export preset pack");
            EXPECT_EQ (dialog().getMessage(), "\"" + archive.getFileName() + "\" already exists. Do you want to replace it?");
            EXPECT_EQ (dialog().actionButton.getName(), "replace");
            click (juce::String (c.answer) == "replace" ? dialog().actionButton : dialog().cancelButton);
        }
        EXPECT_FALSE (dialog().isVisible()) << c.chosen;
        // When the chosen file already is the archive, the first half is false and the check
        // passes; otherwise a file under the chosen name is a failure.
        EXPECT_FALSE (chosen != archive && chosen.exists()) << "nothing is written under the chosen name " << c.chosen;

        if (c.written)
        {
            // Text that is no archive opens with 0 entries, so an old file left in place would be
            // caught here.
            juce::ZipFile zip (archive);
            ASSERT_GT (zip.getNumEntries(), 0) << c.chosen;
            EXPECT_NE (zip.getEntry ("Alpha/A.tovo"), nullptr) << c.chosen;
        }
        else
        {
            EXPECT_EQ (archive.loadFileAsString().toStdString(), old) << c.chosen;
        }
    }
}

TEST_F (PresetBrowserPackFlows, ACancelledExportWritesNothingAndLeavesOtherInstancesWorkAlone)
{
    // Stands for the working folder of another instance that shares this library. Cleaning up
    // after a cancel has to be limited to the panel's own folders.
    const auto theirs = operations().getChildFile ("op-0123456789abcdef");
    ASSERT_TRUE (theirs.getChildFile ("Pack_unzipped").createDirectory().wasOk());
    const auto outsideBefore = librarytest::snapshotOf (outside);

    click (card ("Alpha").editPanel.exportButton);
    answerChooser ({});

    EXPECT_FALSE (dialog().isVisible());
    EXPECT_EQ (librarytest::snapshotOf (outside), outsideBefore);
    EXPECT_TRUE (theirs.getChildFile ("Pack_unzipped").isDirectory());

    // The same must hold for a cancelled import, which works in that folder too.
    click (body().importButton);
    answerChooser ({});
    EXPECT_TRUE (theirs.getChildFile ("Pack_unzipped").isDirectory());
}

TEST_F (PresetBrowserPackFlows, AFailedExportSaysSoAndLeavesAnExistingArchiveAsItWas)
{
    // Larger than an import would take: the library refuses to write it.
    const auto big = presetsFolder.getChildFile ("Alpha").getChildFile ("sample.wav");
    ASSERT_TRUE (big.create().wasOk());
    // truncate lengthens the empty file to 9 << 20 = 9437184 bytes, which is 9 MiB and over the 8
    // MiB limit, without writing that much data.
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), 9 << 20), 0);
    const auto archive = outside.getChildFile ("Alpha.ztovo");
    ASSERT_TRUE (archive.replaceWithText ("the archive of last week"));

    click (card ("Alpha").editPanel.exportButton);
    // The exact name was chosen, so no question about replacing comes up and the export goes
    // straight to the failure.
    answerChooser ({ archive });

    EXPECT_EQ (dialog().getTitle(), "Pack not exported");
    EXPECT_EQ (dialog().getMessage(), "\"Alpha\" could not be written to \"Alpha.ztovo\": \"sample.wav\" is larger than 8 MiB. Nothing was replaced there.");
    // The refusal must come before the target is opened for writing, or the old archive would be
    // lost.
    EXPECT_EQ (archive.loadFileAsString(), "the archive of last week");
}

TEST_F (PresetBrowserPackFlows, ExportingAPackWhoseFolderVanishedSaysSoWithoutAChooser)
{
    ASSERT_TRUE (presetsFolder.getChildFile ("Beta").deleteRecursively());
    click (card ("Beta").editPanel.exportButton);
    // The folder is checked before a file is asked for, so the user does not pick a name for
    // nothing.
    EXPECT_TRUE (requests.empty());
    EXPECT_EQ (dialog().getTitle(), "Pack not found");
    pumpUntil ([&] { return pack ("Beta") == nullptr; }, 2000);
    EXPECT_EQ (pack ("Beta"), nullptr);
}

//==============================================================================
TEST_F (PresetBrowserPackFlows, ImportShowsTheRejectedPackThenAsksAboutTheExistingOne)
{
    // Cancel has to run first: it leaves Alpha as it was, while overwriting removes A.tovo, which
    // the cancel case expects to find.
    for (const bool overwrite : { false, true })
    {
        SCOPED_TRACE (overwrite ? "continue" : "cancel");
        // One archive gives both outcomes, a pack that exists already and one whose preset belongs
        // to another plugin.
        const auto archive = archiveOf ("Mixed.ztovo", { { "Alpha/New.tovo", presetOf ("New") },
                                                         { "Foreign/F.tovo", presetOf ("F", "OtherPlug") } });
        click (body().importButton);
        ASSERT_EQ (requests.size(), 1u);
        EXPECT_EQ (requests[0].title, "Import preset packs");
        EXPECT_EQ (requests[0].initialFileOrDirectory, juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
        EXPECT_EQ (requests[0].patterns, "*.ztovo");
        EXPECT_EQ (requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                          | juce::FileBrowserComponent::canSelectMultipleItems);
        requests.clear();

        answerChooser ({ archive });

        ASSERT_TRUE (dialog().isVisible());
        EXPECT_EQ (dialog().getTitle(), "Import preset pack");
        EXPECT_EQ (dialog().getMessage(), "The preset pack \"Foreign\" you are trying to import does not belong to this plugin.");
        // A message can only be acknowledged, so it has no cancel button; the question after it
        // does.
        EXPECT_FALSE (dialog().cancelButton.isVisible());
        EXPECT_EQ (dialog().waitingDialogs(), 1) << "the question waits behind the message";

        click (dialog().actionButton);
        ASSERT_TRUE (dialog().isVisible());
        EXPECT_EQ (dialog().getMessage(),
                   "You are importing the preset pack \"Alpha\" which is already present on your system. Do you want to overwrite it?");
        EXPECT_TRUE (dialog().cancelButton.isVisible());
        EXPECT_TRUE (presetsFolder.getChildFile ("Alpha/A.tovo").existsAsFile()) << "nothing replaced before the answer";

        click (overwrite ? dialog().actionButton : dialog().cancelButton);
        pumpMessages (30);
        EXPECT_FALSE (dialog().isVisible());
        // Overwriting replaces the whole folder and does not merge: New.tovo comes and A.tovo
        // goes. After a cancel it is the other way round.
        EXPECT_EQ (presetsFolder.getChildFile ("Alpha/New.tovo").existsAsFile(), overwrite);
        EXPECT_EQ (presetsFolder.getChildFile ("Alpha/A.tovo").existsAsFile(), ! overwrite);
        EXPECT_FALSE (presetsFolder.getChildFile ("Foreign").exists());
        // The unpacked files are removed whichever answer is given.
        EXPECT_EQ (operations().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0);
    }
    EXPECT_NE (presetRow ("New"), nullptr) << "the replaced pack is listed";
}

TEST_F (PresetBrowserPackFlows, PacksTheImportLeavesOutAreReported)
{
    // Two packs are left out with a reason, and an archive without presets gets a general message.
    // Locked exists already but is protected, so no question about overwriting appears.
    const struct
    {
        std::vector<std::pair<std::string, std::string>> entries;
        const char* message;
    } cases[] = {
        { { { "init/I.tovo", presetOf ("I") } }, "Preset pack \"init\": its name is reserved." },
        { { { "Locked/L2.tovo", presetOf ("L2") } }, "Preset pack \"Locked\": a read-only pack has that name." },
        { { { "readme.txt", "no presets here" } }, "No preset pack of this plugin was found in the chosen files." },
    };
    for (const auto& c : cases)
    {
        click (body().importButton);
        answerChooser ({ archiveOf ("Some.ztovo", c.entries) });
        pumpMessages (30);
        EXPECT_EQ (dialog().getTitle(), "Import preset pack") << c.message;
        EXPECT_EQ (dialog().getMessage(), c.message);
        // Later messages would wait behind this one, and the next case would read the wrong text.
        dialog().dismissAll();
    }
    EXPECT_FALSE (presetsFolder.getChildFile ("Locked/L2.tovo").exists());
}

TEST_F (PresetBrowserPackFlows, APanelDestroyedWithAQuestionPendingEndsTheImportSafely)
{
    // The question for "Alpha" comes first; "Zeta" would follow only after an answer.
    for (const bool questionShown : { true, false })
    {
        SCOPED_TRACE (questionShown ? "question on screen" : "question still posted");
        // The first round destroyed the panel, so the second builds a new one over the same
        // manager and library.
        if (browser == nullptr)
            makeBrowserWithScriptedChooser();
        const auto archive = archiveOf ("Two.ztovo", { { "Alpha/New.tovo", presetOf ("New") }, { "Zeta/Z.tovo", presetOf ("Z") } });
        click (body().importButton);
        ASSERT_TRUE (pendingAnswer != nullptr);
        // The answer is called directly because answerChooser would pump the loop and bring up the
        // question. In the second round it must still be waiting in the queue when the panel goes.
        auto answer = std::exchange (pendingAnswer, {});
        answer ({ archive });
        if (questionShown)
        {
            pumpMessages (30);
            ASSERT_TRUE (dialog().getMessage().contains ("\"Alpha\""));
        }

        browser.reset();
        // Runs whatever was still posted for the panel; by now it must find that the panel is gone
        // and do nothing.
        pumpMessages (50);

        // An unanswered question counts as a no, so Alpha keeps its old preset.
        EXPECT_TRUE (presetsFolder.getChildFile ("Alpha/A.tovo").existsAsFile());
        EXPECT_FALSE (presetsFolder.getChildFile ("Zeta").exists()) << "no pack after the unanswered question";
        // Destroying the panel also has to remove the unpacked files, since no later step is left
        // to do it.
        EXPECT_EQ (operations().findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 0);
    }
}

TEST_F (PresetBrowserPackFlows, ACancelledChooserKeepsTheWorkOfAnImportStillWaitingForItsAnswer)
{
    click (body().importButton);
    answerChooser ({ archiveOf ("One.ztovo", { { "Alpha/New.tovo", presetOf ("New") } }) });
    ASSERT_TRUE (dialog().getMessage().contains ("\"Alpha\""));
    // The import waiting for its answer keeps its unpacked files in exactly one folder, which the
    // following steps watch.
    const auto working = operations().findChildFiles (juce::File::findDirectories, false, "*");
    ASSERT_EQ (working.size(), 1);

    click (body().importButton);
    // Cancelling the second import may clean up only after itself, not empty the whole working
    // folder.
    answerChooser ({});
    EXPECT_TRUE (working[0].isDirectory()) << "the open question still needs it";

    // The dialog still shows the first import's question, so this confirms the overwrite from the
    // files kept.
    click (dialog().actionButton);
    EXPECT_TRUE (presetsFolder.getChildFile ("Alpha/New.tovo").existsAsFile());
    // With the import finished, its working folder is no longer needed and has to be gone.
    EXPECT_FALSE (working[0].exists());
}
}
