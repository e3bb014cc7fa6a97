/*
 * Runs the processor's preset, graph and mode savers against a scripted dialog and checks what
 * ends up on disk, in the browser lists and in the completion result. The fixture replaces the
 * processor's dialog hook with a fake that records the request and hands back a file chosen by the
 * test, during the saver call or on a later answer(). Each test therefore sets the answer before
 * it is delivered, calls a saver, then inspects the outcome. A table of member pointers lets the
 * shared checks run over the three kinds of file. The files are written into the processor's own
 * folders, which the fixture empties after each test.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"

namespace
{
// Stands in for the save dialog: records what it was asked and answers with a set file, at once
// or when the test says so.
struct FakeSaveDialog
{
    // The hook keeps a pointer to this object, so the fake must stay at the same address for as
    // long as a saver may be called.
    void install (GranularEffectAudioProcessor& processor)
    {
        processor.chooseFileToSave = [this] (const juce::String& t, const juce::File& f, const juce::String& p,
                                             std::function<void (juce::File)> onChosen)
        {
            title = t;
            folder = f;
            pattern = p;
            // Stored before the immediate answer below, because answer() takes the callback from
            // here.
            pending = std::move (onChosen);
            if (answerAtOnce)
                answer();
        };
    }

    void answer()
    {
        // Moved out before it runs, so a saver started from inside the callback can store a new
        // one without destroying the function being executed. With no dialog open yet, the
        // callback is empty and nothing happens.
        auto callback = std::move (pending);
        if (callback)
            callback (answerWith);
    }

    // An empty juce::File stands for a cancelled dialog.
    juce::File answerWith;
    // When true, the saver has its answer before its call returns, so a test can check the results
    // on the next line.
    bool answerAtOnce = true;
    juce::String title, pattern;
    juce::File folder;
    std::function<void (juce::File)> pending;
};

using Saver = void (GranularEffectAudioProcessor::*) (GranularEffectAudioProcessor::SaveCompletion);

// Holds pointers to members rather than to objects, so one constant table serves the fresh
// processor of each test through the .* operator.
struct SaverCase
{
    Saver saver;
    const char* title;
    const char* pattern;
    const juce::String GranularEffectAudioProcessor::* folder;
    TempPresetBrowserModel GranularEffectAudioProcessor::* catalogue;
    const char* startIn; // the sub-folder of `folder` the dialog opens in, or ""
};

// Each row ties a saver to the folder it writes below and the catalogue that must then show the
// file. Only the graph row opens its dialog in a sub-folder.
const SaverCase saverCases[] {
    { &GranularEffectAudioProcessor::openPresetFileSaver, "Save Your Preset!", "*.tovo",
      &GranularEffectAudioProcessor::packsFolder, &GranularEffectAudioProcessor::presetBrowserModel, "" },
    { &GranularEffectAudioProcessor::openGraphFileSaver, "Save Your Graph!", "*.shape",
      &GranularEffectAudioProcessor::shapesFolder, &GranularEffectAudioProcessor::shapeBrowserModel,
      GranularEffectAudioProcessor::userShapesFolderName },
    { &GranularEffectAudioProcessor::openModeFileSaver, "Save Your Mode!", "*.mode",
      &GranularEffectAudioProcessor::modesFolder, &GranularEffectAudioProcessor::modeBrowserModel, "" },
};

// Looks only at the lists already in memory and starts no scan, so a name found right after a save
// shows that saving refreshed the catalogue. Entry names carry no extension.
bool lists (const TempPresetBrowserModel& catalogue, const juce::String& folder, const juce::String& name)
{
    for (const auto& f : catalogue.folders)
        if (f.name == folder)
            for (const auto& entry : f.presets)
                if (entry.name == name)
                    return true;
    return false;
}

class FileSavers : public ::testing::Test
{
protected:
    void SetUp() override { dialog.install (processor); }

    // Deletes everything inside the three folders but keeps the folders themselves. Leftovers
    // would show up in the next test's catalogues and break the checks that count files.
    void TearDown() override
    {
        for (const auto& folder : { processor.packsFolder, processor.shapesFolder, processor.modesFolder })
            for (const auto& child : juce::File (folder).findChildFiles (juce::File::findFilesAndDirectories, false))
                child.deleteRecursively();
    }

    GranularEffectAudioProcessor processor;
    FakeSaveDialog dialog;
};
}

TEST_F (FileSavers, EachSaverAsksForItsKindOfFileAndListsTheSavedFileAtOnce)
{
    for (const auto& c : saverCases)
    {
        const juce::File folder (processor.*c.folder);
        // Drops the leading asterisk: "*.tovo" becomes ".tovo".
        const auto extension = juce::String (c.pattern).substring (1);
        // A name typed without the extension, into a sub-folder that does not exist yet.
        dialog.answerWith = folder.getChildFile ("Saved Here").getChildFile ("my file");

        // Stays empty if the completion is never called, which a plain Result could not tell apart
        // from an outcome.
        std::optional<juce::Result> outcome;
        (processor.*c.saver) ([&] (const juce::Result& r) { outcome = r; });

        EXPECT_EQ (dialog.title, c.title);
        EXPECT_EQ (dialog.folder, juce::String (c.startIn).isEmpty() ? folder : folder.getChildFile (c.startIn));
        EXPECT_EQ (dialog.pattern, c.pattern);
        // Must stop the test here, since the next line dereferences the optional.
        ASSERT_TRUE (outcome.has_value()) << c.title;
        EXPECT_TRUE (outcome->wasOk()) << outcome->getErrorMessage();

        const auto written = folder.getChildFile ("Saved Here").getChildFile ("my file" + extension);
        EXPECT_TRUE (written.existsAsFile()) << written.getFullPathName();
        EXPECT_TRUE (lists (processor.*c.catalogue, "Saved Here", "my file")) << c.title;
        // Only the file itself: nothing half-written is left next to it.
        EXPECT_EQ (written.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << c.title;
    }
}

TEST_F (FileSavers, AShapeSavedWhereTheDialogStartsOrInTheShapesFolderItselfIsListedAndLoads)
{
    const juce::File shapes (processor.shapesFolder);
    // Two shapes that differ: loading the flat one between saving and reloading means the final
    // comparison can only pass if the arch came back from the file.
    const auto arch = R"({"points":[{"x":0,"y":0,"t":0},{"x":0.25,"y":0.75,"t":0.5},{"x":1,"y":1,"t":0}]})";
    const auto flat = R"({"points":[{"x":0,"y":0.5,"t":0},{"x":1,"y":0.5,"t":0}]})";

    struct Case
    {
        const char* what;
        // Empty means the name is resolved against the folder the dialog opened in, which is known
        // only once the saver has asked.
        juce::File chosen;
        const char* name;
    };
    const Case cases[] = {
        { "the name typed where the dialog opened", juce::File(), "MyShape" },
        { "the dialog taken up to the shapes folder itself", shapes.getChildFile ("Top Level"), "Top Level" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor.setTimeWarpShapeFromString (arch);
        // Compared in the processor's own wording, not with the literal above, so differences in
        // number format or spacing do not matter.
        const auto saved = processor.getGraphStateAsString();
        // The answer is held back because the first case builds its path from dialog.folder, which
        // the saver call fills in.
        dialog.answerAtOnce = false;
        processor.openGraphFileSaver();
        dialog.answerWith = c.chosen == juce::File() ? dialog.folder.getChildFile (c.name) : c.chosen;
        dialog.answer();

        // Both places must appear under the same user folder name, although the second file lies
        // one level higher on disk.
        ASSERT_TRUE (lists (processor.shapeBrowserModel, GranularEffectAudioProcessor::userShapesFolderName, c.name));
        processor.setTimeWarpShapeFromString (flat);
        processor.shapeBrowserModel.findAndLoad (GranularEffectAudioProcessor::userShapesFolderName, c.name, false);
        EXPECT_EQ (processor.getGraphStateAsString(), saved);
    }

    // A new processor finds them too.
    GranularEffectAudioProcessor reopened;
    EXPECT_TRUE (lists (reopened.shapeBrowserModel, GranularEffectAudioProcessor::userShapesFolderName, "MyShape"));
    EXPECT_TRUE (lists (reopened.shapeBrowserModel, GranularEffectAudioProcessor::userShapesFolderName, "Top Level"));
}

TEST_F (FileSavers, WrittenFilesUseCrLfLineEndsOnly)
{
    const juce::File file = juce::File (processor.shapesFolder).getChildFile ("Mine/lines.shape");
    dialog.answerWith = file;
    // Bare line feeds, a line already ending in CR LF, and a last line without an end.
    processor.getGraphStateAsString = [] { return juce::String ("{\n  \"points\": [],\r\n  \"last\": 1\n}"); };

    // The saver takes its text from the function replaced above. "{\n" must come out as "{\r\n",
    // the existing "\r\n" must not grow to "\r\r\n", and the closing brace must gain no line end.
    processor.openGraphFileSaver();

    // Read as raw bytes, since loading as text would swallow a byte-order mark.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // UTF-8 without a byte-order mark.
    EXPECT_EQ (bytes.toString(), juce::String ("{\r\n  \"points\": [],\r\n  \"last\": 1\r\n}"));
    ASSERT_GT (bytes.getSize(), 0u);
    // A UTF-8 byte-order mark would put the byte 0xEF here instead of the brace.
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '{');
}

// Each part captures a state, saves it, moves the processor to a different state, then loads the
// file and compares. Without the move away, a load that did nothing would pass too.
TEST_F (FileSavers, SavedContentLoadsBackThroughItsCatalogue)
{
    // Graph shape.
    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0,"y":0,"t":0},{"x":0.25,"y":0.75,"t":0.5},{"x":1,"y":1,"t":0}]})");
    const auto graph = processor.getGraphStateAsString();
    dialog.answerWith = juce::File (processor.shapesFolder).getChildFile ("Mine/arch");
    processor.openGraphFileSaver();
    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0,"y":0.5,"t":0},{"x":1,"y":0.5,"t":0}]})");
    processor.shapeBrowserModel.findAndLoad ("Mine", "arch", false);
    EXPECT_EQ (processor.getGraphStateAsString(), graph);

    // Profile: links, curves, parameters, macro names, intervals, tooltips and effects all live
    // in the profile text.
    processor.modeBrowserModel.findAndLoad ("RELEASE", "HARMO-NICER", false);
    const auto profile = processor.getModeState();
    dialog.answerWith = juce::File (processor.modesFolder).getChildFile ("Own/nicer");
    processor.openModeFileSaver();
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    // Guards the comparison below: if both profiles gave the same text, it would prove nothing.
    ASSERT_NE (processor.getModeState(), profile);
    processor.modeBrowserModel.findAndLoad ("Own", "nicer", false);
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "nicer");
    EXPECT_EQ (processor.getModeState(), profile);

    // Preset: the whole sound.
    processor.parameters.feedback->setValueNotifyingHost (0.7f);
    processor.parameters.pingPong->setValueNotifyingHost (1.0f);
    const auto sound = processor.capturePresetComparisonState();
    dialog.answerWith = juce::File (processor.packsFolder).getChildFile ("User/Lead.tovo");
    processor.openPresetFileSaver();
    // Parameters, profile and shape are all changed before loading, so the preset has to bring
    // back each of them.
    processor.parameters.feedback->setValueNotifyingHost (0.1f);
    processor.parameters.pingPong->setValueNotifyingHost (0.0f);
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0,"y":0.5,"t":0},{"x":1,"y":0.5,"t":0}]})");
    processor.presetBrowserModel.findAndLoad ("User", "Lead", false);
    EXPECT_EQ (processor.capturePresetComparisonState(), sound);
}

TEST_F (FileSavers, TheFileHoldsTheStateOfTheMomentTheUserConfirms)
{
    dialog.answerAtOnce = false;
    const auto file = juce::File (processor.shapesFolder).getChildFile ("Mine/late.shape");
    dialog.answerWith = file;

    processor.openGraphFileSaver();
    // Changed while the dialog is open: a saver that took its text on opening would write the
    // older shape.
    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0,"y":0.2,"t":0},{"x":1,"y":0.9,"t":0}]})");
    dialog.answer();

    // An exact match although saving turns bare line feeds into CR LF, so this relies on the graph
    // text containing none.
    EXPECT_EQ (file.loadFileAsString(), processor.getGraphStateAsString());
}

TEST_F (FileSavers, CancellingWritesNothingAndReportsNothing)
{
    dialog.answerWith = juce::File();
    bool called = false;

    // On a cancel the completion is not called at all, neither with success nor with failure.
    for (const auto& c : saverCases)
        (processor.*c.saver) ([&] (const juce::Result&) { called = true; });

    EXPECT_FALSE (called);
    // Directories count too, so even an empty sub-folder created before the cancel would fail
    // here.
    for (const auto& folder : { processor.packsFolder, processor.shapesFolder, processor.modesFolder })
        EXPECT_EQ (juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << folder;
}

TEST_F (FileSavers, AFailedWriteIsReportedAndLeavesTheCatalogueAsItWas)
{
    // A plain file where the sub-folder should be: no folder can be made there (even as root).
    const juce::File shapes (processor.shapesFolder);
    ASSERT_TRUE (shapes.getChildFile ("Blocked").replaceWithText ("not a folder"));
    // Written straight to disk without a saver, so the catalogue can learn of it only by scanning
    // again.
    ASSERT_TRUE (VeskUtils::writeTextFile (shapes.getChildFile ("Later/new.shape"), "{}"));
    dialog.answerWith = shapes.getChildFile ("Blocked/name.shape");

    std::optional<juce::Result> outcome;
    processor.openGraphFileSaver ([&] (const juce::Result& r) { outcome = r; });

    ASSERT_TRUE (outcome.has_value());
    EXPECT_TRUE (outcome->failed());
    EXPECT_TRUE (outcome->getErrorMessage().contains ("name.shape"));
    // No refresh as if it had worked: the file put there meanwhile is not listed yet.
    EXPECT_FALSE (lists (processor.shapeBrowserModel, "Later", "new"));
}

TEST_F (FileSavers, AFileTheAddedExtensionLeadsToIsReplacedOnlyWhenTheUserSaysSo)
{
    struct Case
    {
        const char* what;
        // ".EXT" is replaced by the extension of the kind under test, so "Lead.EXT" becomes
        // "Lead.mode" for modes.
        const char* typed;
        // What the confirmation answers. It is false in the rows that expect no question, so an
        // unexpected question would also block the write and show up there.
        bool replace;
        bool asked;
        bool written;
    };
    const Case cases[] = {
        { "typed without the extension, refused", "Lead", false, true, false },
        { "typed without the extension, accepted", "Lead", true, true, true },
        { "typed with it: the dialog asked already", "Lead.EXT", false, false, true },
        { "a new name is not asked about", "Fresh", false, false, true },
    };

    for (const auto& saver : saverCases)
    {
        const auto extension = juce::String (saver.pattern).substring (1);
        const auto folder = juce::File (processor.*saver.folder).getChildFile ("Mine");

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (saver.title) + ": " + c.what);
            const auto typed = juce::String (c.typed).replace (".EXT", extension);
            const auto target = folder.getChildFile (typed.endsWith (extension) ? typed : typed + extension);
            // Resets the folder for each case, because an accepted replacement has overwritten the
            // file the next case needs intact.
            folder.deleteRecursively();
            ASSERT_TRUE (VeskUtils::writeTextFile (folder.getChildFile ("Lead" + extension), "the user's own"));

            juce::File askedAbout;
            // Captures locals of this pass by reference, so it has to be installed anew for every
            // case.
            processor.confirmReplace = [&] (const juce::File& existing, std::function<void (bool)> answer)
            {
                askedAbout = existing;
                answer (c.replace);
            };
            dialog.answerWith = folder.getChildFile (typed);
            // Remains false both when the completion is not called and when it reports a failure.
            bool reported = false;
            (processor.*saver.saver) ([&] (const juce::Result& r) { reported = r.wasOk(); });

            EXPECT_EQ (askedAbout == target, c.asked);
            // Needed beside the check above: where no question is expected, being asked about some
            // other file would satisfy that one but not this.
            EXPECT_EQ (askedAbout != juce::File(), c.asked);
            EXPECT_EQ (reported, c.written);
            EXPECT_EQ (target.loadFileAsString() != "the user's own", c.written);
        }
    }
}
