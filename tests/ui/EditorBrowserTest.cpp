/*
 * Drives the plugin's editor window through its preset browser: opening and closing the panel and
 * its veil, loading presets, and undoing those loads. The fixture writes preset files, builds a
 * processor that scans them and puts an editor on top; the tests then call button and panel
 * callbacks directly, or click, and look at the editor, the library and the undo history. Since
 * the processor holds that history, an editor can be replaced without losing it. Work that arrives
 * through the message loop needs pumping before it is checked.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "preset_library/browser/PresetBrowserImpl.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <cmath>

namespace
{
using Editor = GranularEffectAudioProcessorEditor;

// A library of one pack with three presets of different "Pitch" values, written before the
// processor is built so that it finds them at its first scan.
struct EditorLibraryFixture : ::testing::Test
{
    // TearDown() deletes this folder with all it holds, so XDG_DATA_HOME must name a throwaway
    // directory before the tests run.
    static juce::File presetsRoot()
    {
        return juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {})).getChildFile ("TOVO Audio/presets/Vortelle");
    }

    // The pitch is stored in the nested state under the key 2. ASSERT needs a void function and
    // leaves just this helper when it fails, so the calling test would go on without the file.
    static void writePreset (const juce::String& pack, const juce::String& name, const juce::String& id, double pitch)
    {
        const auto file = presetsRoot().getChildFile (pack).getChildFile (name + ".tovo");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        const juce::String state = "{\"pluginName\":\"Vortelle\",\"2\":" + juce::String (pitch)
                                   + ",\"timeWarp1\":{\"points\":[{\"x\":0.0,\"y\":0.0,\"t\":0.0},{\"x\":1.0,\"y\":1.0,\"t\":0.0}]}}";
        ASSERT_TRUE (file.replaceWithText ("{\"name\":\"" + name + "\",\"plugin\":\"Vortelle\",\"vendor\":\"TOVO Audio\","
                                           "\"preset_id\":\"" + id + "\",\"format_version\":1,\"state\":" + state + "}"));
    }

    void makeLibrary()
    {
        writePreset ("Sketches", "alpha one", "00000000000000000000000000000001", 0.125);
        writePreset ("Sketches", "beta two", "00000000000000000000000000000002", 0.5);
        writePreset ("Sketches", "gamma three", "00000000000000000000000000000003", 0.875);
    }

    // Keeps an existing processor, so a second call gives a new window over the same library and
    // undo history; reset the processor for a fresh one. Reset the editor beforehand too: the
    // assignment builds the new editor before it destroys the old one.
    void open()
    {
        if (processor == nullptr)
            processor = std::make_unique<GranularEffectAudioProcessor>();
        editor = std::make_unique<Editor> (*processor);
    }

    // The editor was built on a reference to the processor, so it goes first; the files go last,
    // after both.
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        presetsRoot().deleteRecursively();
    }

    // Call after open(); before that, processor is null.
    plain_preset_manager::presets::PresetManager& library() { return *processor->presetManager; }
    juce::String currentName() { return library().getCurrentPreset() != nullptr ? library().getCurrentPreset()->name : juce::String(); }
    juce::AudioProcessorParameter& pitchParameter() { return *processor->parameters.getMPFByName ("Pitch"); }
    float pitch() { return pitchParameter().getValue(); }

    std::unique_ptr<GranularEffectAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST (EditorBrowserBox, ThePanelIsCentredAndOverflowsTheWidthOfAWindowOfDesignProportions)
{
    struct Case
    {
        int width, height;
        float k;
    };
    // The expected factors fit 1.185 times the smaller of (width - 48) / 1200 and (height - 96) /
    // 1310. For 2000 by 400 the width would give 1.93 and the height 0.275, so the height decides.
    // For 300 by 2000 it is 252 / 1200 * 1.185 = 0.24885.
    const Case cases[] = {
        { 652, 885, 0.5962f },   // height-bound: (885 - 96) / 1310 * 1.185
        { 3728, 5060, 3.6340f }, // the design size: (3728 - 48) / 1200 * 1.185
        { 2000, 400, 0.2748f },  // a wide window: still the height decides
        { 300, 2000, 0.24885f }, // a tall window: the width decides
    };

    for (const auto& c : cases)
    {
        const auto transform = Editor::browserTransformFor (c.width, c.height);
        ASSERT_TRUE (transform.has_value()) << c.width << "x" << c.height;
        EXPECT_NEAR (transform->mat00, c.k, 0.0005f) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ (transform->mat00, transform->mat11);

        const auto box = juce::Rectangle<float> (0, 0, Editor::browserWidth, Editor::browserHeight).transformedBy (*transform);
        EXPECT_NEAR (box.getCentreX(), c.width * 0.5f, 0.01f) << c.width << "x" << c.height;
        EXPECT_NEAR (box.getCentreY(), c.height * 0.5f, 0.01f) << c.width << "x" << c.height;
    }

    // The factor 1.185 comes on top of the fit, so the box can outgrow the window: 604 * 1.185 is
    // about 716 against a width of 652. In height, 781 still fits into 885.
    const auto standard = juce::Rectangle<float> (0, 0, 1200, 1310).transformedBy (*Editor::browserTransformFor (652, 885));
    EXPECT_LT (standard.getX(), 0.0f) << "cut at the left";
    EXPECT_GT (standard.getRight(), 652.0f) << "cut at the right";
    EXPECT_NEAR (standard.getWidth(), 715.0f, 1.0f);
    EXPECT_NEAR (standard.getHeight(), 781.0f, 1.0f);
}

TEST (EditorBrowserBox, AWindowWithNoRoomForTheBoxGivesNoTransform)
{
    // At 48 wide or 96 high the margins use up the window exactly, and that limit already counts
    // as no room.
    const std::pair<int, int> sizes[] = { { 48, 885 }, { 47, 885 }, { 652, 96 }, { 652, 10 }, { 0, 0 }, { -5, 900 } };
    for (const auto& [w, h] : sizes)
        EXPECT_FALSE (Editor::browserTransformFor (w, h).has_value()) << w << "x" << h;
}

TEST_F (EditorLibraryFixture, AWindowShrunkBelowTheMarginsKeepsThePanelsLastTransform)
{
    open();
    const auto before = editor->presetBrowser.getTransform();
    ASSERT_GT (before.getDeterminant(), 0.0f);

    editor->setSize (30, 60);
    // 30 by 60 is inside the margins, so there is no new transform and the old one stays. Going
    // back to 652 by 885 has to give the same one again.
    EXPECT_EQ (editor->presetBrowser.getTransform(), before);
    editor->setSize (652, 885);
    EXPECT_EQ (editor->presetBrowser.getTransform(), before);
}

TEST_F (EditorLibraryFixture, OpeningWithNoCurrentPresetShowsThePanelOverTheVeilWithoutRevealingARow)
{
    makeLibrary();
    open();
    ASSERT_GE (library().getPacks().size(), 1u);
    ASSERT_EQ (library().getCurrentPreset(), nullptr);
    EXPECT_FALSE (editor->presetBrowser.isVisible());
    EXPECT_FALSE (editor->browserBackdrop.isVisible());

    editor->basicView.presetBar.burgerButton.onClick();

    EXPECT_TRUE (editor->presetBrowser.isVisible());
    EXPECT_TRUE (editor->browserBackdrop.isVisible());
    EXPECT_FLOAT_EQ (editor->browserBackdrop.getAlpha(), 0.6f);
    EXPECT_EQ (editor->browserBackdrop.getBounds(), editor->getLocalBounds());
    auto& body = editor->presetBrowser.getBody();
    EXPECT_TRUE (body.referencePresetFile.isEmpty());
    EXPECT_LT (body.findVisiblePresetRowForCurrentReference(), 0);

    // The panel lies on the veil, and both above the interface.
    const int panelIndex = editor->getIndexOfChildComponent (&editor->presetBrowser);
    // JUCE draws children in index order, so the last child is in front and the veil sits right
    // behind it.
    EXPECT_EQ (panelIndex, editor->getNumChildComponents() - 1);
    EXPECT_EQ (editor->getIndexOfChildComponent (&editor->browserBackdrop), panelIndex - 1);

    editor->basicView.presetBar.burgerButton.onClick();
    EXPECT_FALSE (editor->presetBrowser.isVisible());
    EXPECT_FALSE (editor->browserBackdrop.isVisible());
}

TEST_F (EditorLibraryFixture, OpeningRevealsTheCurrentPreset)
{
    makeLibrary();
    open();
    editor->basicView.presetBar.rightButton.onClick();
    ASSERT_FALSE (currentName().isEmpty());

    editor->showBrowser (true);
    auto& body = editor->presetBrowser.getBody();
    EXPECT_EQ (body.referencePresetFile, library().getCurrentPreset()->file.getFullPathName());
    EXPECT_GE (body.findVisiblePresetRowForCurrentReference(), 0);
}

TEST_F (EditorLibraryFixture, EachArrowLoadIsOneUndoStepThatRestoresTheStateAndTheModifiedMark)
{
    struct Case
    {
        const char* what;
        bool forward;
        bool editBefore;
    };
    const Case cases[] = {
        { "next from a clean start", true, false },
        { "previous from a clean start", false, false },
        { "next after an edit", true, true },
    };

    makeLibrary();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case gets a fresh processor, or undo steps and the current preset would carry over.
        // The library files stay in place.
        editor.reset();
        processor.reset();
        open();
        // Start on a library preset, so that the mark has something to stand on.
        editor->basicView.presetBar.rightButton.onClick();
        ASSERT_EQ (currentName(), "alpha one");
        if (c.editBefore)
        {
            pitchParameter().setValueNotifyingHost (0.3f);
            // The modified mark may appear only once messages have run, not during the call above.
            // A timeout is caught by the next line.
            pumpUntil ([&] { return library().isDirty(); }, 2000);
            ASSERT_TRUE (library().isDirty());
            ASSERT_TRUE (editor->basicView.presetBar.getShownName().endsWith ("*"));
        }

        const auto stateBefore = processor->getPresetStateAsString();
        const auto pitchBefore = pitch();
        const auto nameBefore = currentName();
        // Taken after the set-up, whose own load and edit may have added steps, so the arrow is
        // judged by the difference of one.
        const auto stepsBefore = processor->undoManager.getNumSteps();

        auto& arrow = c.forward ? editor->basicView.presetBar.rightButton : editor->basicView.presetBar.leftButton;
        arrow.onClick();
        EXPECT_EQ (processor->undoManager.getNumSteps(), stepsBefore + 1);
        EXPECT_NE (currentName(), nameBefore);
        EXPECT_FALSE (library().isDirty());
        EXPECT_EQ (editor->basicView.presetBar.getShownName(), VeskUtils::titleCase (currentName()));

        processor->undoManager.undo();
        pumpMessages (50);
        EXPECT_EQ (processor->getPresetStateAsString(), stateBefore);
        EXPECT_FLOAT_EQ (pitch(), pitchBefore);
        // The mark comes back with the values: in the edited case, undo returns the pitch to 0.3
        // and the star to the name.
        EXPECT_EQ (library().isDirty(), c.editBefore);
        EXPECT_EQ (editor->basicView.presetBar.getShownName().endsWith ("*"), c.editBefore);
    }
}

TEST_F (EditorLibraryFixture, AnArrowOnAnEmptyLibraryRecordsNothing)
{
    open();
    ASSERT_TRUE (library().getPacks().empty() || library().getCurrentPreset() == nullptr);
    const auto steps = processor->undoManager.getNumSteps();
    for (auto* arrow : { &editor->basicView.presetBar.rightButton, &editor->basicView.presetBar.leftButton })
    {
        arrow->onClick();
        EXPECT_EQ (processor->undoManager.getNumSteps(), steps);
        EXPECT_EQ (library().getCurrentPreset(), nullptr);
    }
}

TEST_F (EditorLibraryFixture, ALoadReportedByThePanelIsOneUndoStepThatOutlivesTheWindow)
{
    makeLibrary();
    open();
    const auto stateBefore = processor->getPresetStateAsString();
    const auto steps = processor->undoManager.getNumSteps();

    // What the panel does for a row: before, the load, then the report of the loaded preset.
    const auto* target = &library().getPacks().front().presets.back();
    // Order matters: onBeforePresetLoad() runs while the old state is still there, and
    // onPresetLoaded() completes the one step after the load.
    editor->presetBrowser.onBeforePresetLoad();
    ASSERT_TRUE (library().loadPreset (*target));
    editor->presetBrowser.onPresetLoaded (*library().getCurrentPreset());
    EXPECT_EQ (processor->undoManager.getNumSteps(), steps + 1);
    EXPECT_NE (processor->getPresetStateAsString(), stateBefore);

    // A later window's Ctrl+Z runs the step recorded by a window that is gone.
    editor.reset();
    // The processor lives on, so open() reuses it and its undo history.
    open();
    editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), editor.get());
    pumpMessages (50);
    EXPECT_EQ (processor->getPresetStateAsString(), stateBefore);
}

TEST_F (EditorLibraryFixture, ADoubleClickReportCloses)
{
    makeLibrary();
    open();
    editor->showBrowser (true);
    ASSERT_TRUE (editor->browserBackdrop.isVisible());
    editor->presetBrowser.onPresetDoubleClicked (library().getPacks().front().presets.front());
    EXPECT_FALSE (editor->presetBrowser.isVisible());
    EXPECT_FALSE (editor->browserBackdrop.isVisible());
}

TEST_F (EditorLibraryFixture, SaveOpensThePanelAndKeepsItOpen)
{
    open();
    for (int press = 0; press < 2; ++press)
    {
        // The second press must not close the panel, unlike the burger button, which toggles it.
        editor->basicView.presetBar.saveButton.onClick();
        EXPECT_TRUE (editor->presetBrowser.isVisible()) << "press " << press;
        EXPECT_TRUE (editor->browserBackdrop.isVisible()) << "press " << press;
    }
}

TEST_F (EditorLibraryFixture, AClickOnTheVeilOrThePanelsMarginClosesThePanel)
{
    makeLibrary();
    open();
    ASSERT_EQ (editor->getWidth(), 652);
    const auto box = juce::Rectangle<float> (0, 0, 1200, 1310).transformedBy (editor->presetBrowser.getTransform());

    struct Case
    {
        const char* what;
        juce::Point<float> at;
        bool closes;
    };
    // The box is about 781 high and centred in 885, so it spans roughly y 52 to 833, and 10 and
    // 875 miss it. The top margin point lies inside the panel's bounds, 20 pixels down, yet must
    // close it as the veil does.
    const Case cases[] = {
        { "the veil above the panel", { 326.0f, 10.0f }, true },
        { "the veil below the panel", { 326.0f, 875.0f }, true },
        { "the panel's top margin", { 326.0f, box.getY() + 20.0f }, true },
        { "the panel's body", { 326.0f, box.getCentreY() }, false },
    };

    for (const auto& c : cases)
    {
        // Opened again each time, since an earlier case may have closed it.
        editor->showBrowser (true);
        MouseSynth mouse (*editor);
        mouse.click (c.at);
        pumpMessages (20);
        EXPECT_EQ (! editor->presetBrowser.isVisible(), c.closes) << c.what;
        EXPECT_EQ (editor->browserBackdrop.isVisible(), editor->presetBrowser.isVisible()) << c.what;
    }
}
