/*
 * Opens editors on a live processor and checks window size, view scaling, undo keys, bypass,
 * gestures and saved settings. The fixture owns the processor while its tests open and destroy
 * editors on it, so what outlives a window sits in the processor or its settings file. Changes
 * from outside arrive as a patched JSON state, after which the tests pump messages before they
 * look at the open editor. User input comes as direct calls to callbacks or as synthetic mouse
 * events, and HostEar counts what a host would be told.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/HasDisplay.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"

#include "core/PluginProcessor.h"
#include "views/EditorSizing.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <cmath>

namespace
{
struct EditorFixture : ::testing::Test
{
    std::unique_ptr<GranularEffectAudioProcessorEditor> open()
    {
        return std::make_unique<GranularEffectAudioProcessorEditor> (processor);
    }

    // Restores a host state whose editor record holds the given size.
    void restoreEditorSize (int width, int height)
    {
        // Patches a copy of the current state, so all but the size stays as the processor wrote
        // it. The object is shared with state, so setProperty shows up in the text built below.
        auto state = juce::JSON::parse (processor.getPresetStateAsString());
        auto* editorState = state["editorState"].getDynamicObject();
        ASSERT_NE (editorState, nullptr);
        editorState->setProperty ("width", width);
        editorState->setProperty ("height", height);
        const auto text = juce::JSON::toString (state, true).toStdString();
        processor.setStateInformation (text.data(), (int) text.size());
    }

    juce::AudioProcessorParameter& resolution() { return *processor.parameters.getMPFByName ("Resolution"); }

    GranularEffectAudioProcessor processor;
};

std::pair<int, int> sizeOf (const juce::Component& c) { return { c.getWidth(), c.getHeight() }; }

// Counts what the host hears about one parameter: value changes and gesture edges.
struct HostEar : juce::AudioProcessorListener
{
    // Listens from construction to destruction, so a test places it after its setup and before the
    // actions it counts. The processor must outlive it.
    HostEar (juce::AudioProcessor& p, int index) : processor (p), parameterIndex (index) { processor.addListener (this); }
    ~HostEar() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes += index == parameterIndex ? 1 : 0; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == parameterIndex ? 1 : 0; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == parameterIndex ? 1 : 0; }

    juce::AudioProcessor& processor;
    const int parameterIndex;
    int changes = 0, begins = 0, ends = 0;
};

juce::Point<float> centreOf (juce::Component& root, juce::Component& c)
{
    return root.getLocalArea (&c, c.getLocalBounds()).toFloat().getCentre();
}
} // namespace

// The design is 3728 by 5060, and a fresh ratio of 0.175 gives 652 by 885. A 1200 screen limits
// the height to 1180, so the giant size becomes 869 by 1179 at the design's aspect. Ratios of 0,
// below 0 or not a number end at the fresh size, a huge ratio stops at the design size, and a
// 20-pixel display still gets 310 by 421.
TEST (EditorSizing, FirstSizesFollowTheRatioTheStoredSizeAndTheDisplay)
{
    struct Case
    {
        const char* what;
        float ratio;
        std::optional<int> userAreaHeight;
        std::pair<int, int> stored;
        std::pair<int, int> expected;
    };
    const Case cases[] = {
        { "fresh install on a tall screen", 0.175f, 1200, { 0, 0 }, { 652, 885 } },
        { "fresh install, no display found", 0.175f, std::nullopt, { 0, 0 }, { 652, 885 } },
        { "a screen 800 high", 0.175f, 800, { 0, 0 }, { 459, 624 } },
        { "a size saved with the project", 0.175f, 1200, { 800, 1086 }, { 800, 1086 } },
        { "a stored width keeps it", 0.175f, 1200, { 700, 0 }, { 700, 950 } },
        { "a giant and flat stored size", 0.175f, 1200, { 100000, 5 }, { 869, 1179 } },
        { "a ratio of 0", 0.0f, 1200, { 0, 0 }, { 652, 885 } },
        { "a negative ratio", -3.0f, 1200, { 0, 0 }, { 652, 885 } },
        { "a ratio that is not a number", std::nanf (""), 1200, { 0, 0 }, { 652, 885 } },
        { "a ratio far above 1 on a huge screen", 50.0f, 6000, { 0, 0 }, { 3728, 5060 } },
        { "a display 20 pixels high", 0.175f, 20, { 0, 0 }, { 310, 421 } },
    };

    for (const auto& c : cases)
    {
        const auto sizing = EditorSizing::forDisplay (c.userAreaHeight);
        const auto size = sizing.initialSize (EditorSizing::openingRatio (c.ratio, c.userAreaHeight), c.stored);
        EXPECT_EQ (size, c.expected) << c.what;
        EXPECT_GE (size.first, EditorSizing::minWidth) << c.what;
        EXPECT_GE (size.second, EditorSizing::minHeight) << c.what;
    }
}

// The window stays 20 pixels shorter than the usable height: 800 - 20 = 780. With no display found
// the design's height is the limit.
TEST (EditorSizing, AScreen800HighLimitsTheHeightTo780)
{
    EXPECT_EQ (EditorSizing::forDisplay (800).maxHeight, 780);
    EXPECT_EQ (EditorSizing::forDisplay (std::nullopt).maxHeight, 5060);
}

TEST_F (EditorFixture, OpensAt652By885OnAFreshInstallAndScalesTheView)
{
    auto editor = open();
    EXPECT_EQ (sizeOf (*editor), (std::pair { 652, 885 }));
    EXPECT_EQ (processor.getEditorSize(), (std::pair { 652, 885 }));

    // The design's bottom right corner. The scale is the smaller of 652 / 3728 and 885 / 5060,
    // here the first, so x lands on 652.
    float x = 3728.0f, y = 5060.0f;
    editor->basicView.getTransform().transformPoint (x, y);
    EXPECT_NEAR (x, 652.0f, 0.01f);
    EXPECT_TRUE (editor->basicView.isVisible());
    EXPECT_FALSE (editor->resizeSnapshot.isVisible());
}

TEST_F (EditorFixture, ARestoredEditorSizeResizesTheOpenWindowWithinItsLimits)
{
    auto editor = open();

    // The rows run in order on one window: a size with a zero side leaves it alone, so rows two
    // and three expect the 700 by 950 that row one set. The fourth is capped by the height limit
    // and the last is raised to the minimum.
    struct Case
    {
        int width, height;
        std::pair<int, int> expected;
    };
    // The test display is 1920 x 1200: windows are at most 1180 high.
    const Case cases[] = {
        { 700, 950, { 700, 950 } },
        { 0, 1000, { 700, 950 } },
        { 800, 0, { 700, 950 } },
        { 60000, 5, { 869, 1179 } },
        { 1, 1, { 310, 421 } },
    };
    for (const auto& c : cases)
    {
        restoreEditorSize (c.width, c.height);
        pumpMessages (50);
        EXPECT_EQ (sizeOf (*editor), c.expected) << c.width << " x " << c.height;
    }

    const auto scale = editor->basicView.getTransform().mat00;
    EXPECT_TRUE (std::isfinite (scale));
    EXPECT_GT (scale, 0.0f);
}

TEST_F (EditorFixture, ControlZUndoesAndControlShiftZRedoesAsX11DeliversThem)
{
    auto editor = open();
    auto& parameter = resolution();
    const float before = parameter.getValue();
    // Lands at least 0.4 away from the start value, so undo and redo are plain to see: 0.3 goes to
    // 0.9, 0.5 goes to 0.1.
    const float after = before < 0.5f ? 0.9f : 0.1f;

    // The gesture makes the change one undo step, which a single ctrl+z takes back.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (after);
    parameter.endChangeGesture();
    ASSERT_NEAR (parameter.getValue(), after, 1e-6);

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

    // Rows build on each other: valueAfter is the value left by all rows so far, so undo and redo
    // must alternate. The used field is what keyPressed() returns, and false lets the key go on to
    // others. With ctrl held both letter cases count, and shift tells redo from undo.
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        bool used;
        float valueAfter;
    };
    const Case cases[] = {
        { "plain z", juce::KeyPress ('z'), false, after },
        { "alt+z", juce::KeyPress ('z', alt, 0), false, after },
        { "ctrl+z as X11 sends it", juce::KeyPress ('z', ctrl, 0), true, before },
        { "ctrl+shift+Z", juce::KeyPress ('Z', ctrl | shift, 0), true, after },
        { "ctrl+Z", juce::KeyPress ('Z', ctrl, 0), true, before },
        { "ctrl+shift+z", juce::KeyPress ('z', ctrl | shift, 0), true, after },
        { "ctrl+y", juce::KeyPress ('y', ctrl, 0), false, after },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (editor->keyPressed (c.key, editor.get()), c.used) << c.what;
        EXPECT_NEAR (parameter.getValue(), c.valueAfter, 1e-6) << c.what;
    }
}

TEST_F (EditorFixture, TheLogoMarkBypassesAndAClickOnTheScreenResumes)
{
    auto editor = open();
    ASSERT_FALSE (editor->bypassScreen.isVisible());
    // These are the design's units, since getBounds() leaves the transform out. The bypass screen
    // below is laid out in the editor's own coordinates instead.
    EXPECT_EQ (editor->bypassButton.getBounds(), juce::Rectangle<int> (2980, 2401, 611, 65));
    EXPECT_EQ (editor->bypassButton.eduDescription, "Bypass Vortelle");

    editor->bypassButton.onClick();
    EXPECT_TRUE (processor.bypassParameter->get());
    EXPECT_TRUE (editor->bypassScreen.isVisible());
    EXPECT_EQ (editor->bypassScreen.getBounds(), editor->getLocalBounds());

    editor->bypassScreen.onClick();
    EXPECT_FALSE (processor.bypassParameter->get());
    EXPECT_FALSE (editor->bypassScreen.isVisible());
}

TEST_F (EditorFixture, AStateRestoredWithBypassOnShowsTheScreen)
{
    auto editor = open();
    auto state = juce::JSON::parse (processor.getPresetStateAsString());
    state.getDynamicObject()->setProperty ("bypass", true);
    const auto text = juce::JSON::toString (state, true).toStdString();
    processor.setStateInformation (text.data(), (int) text.size());

    // The open editor may learn of the new state through the message loop, so wait for it; the
    // reopened one must show the screen at once.
    EXPECT_TRUE (pumpUntil ([&] { return editor->bypassScreen.isVisible(); }));

    // The comma operator destroys the old editor before open() builds the next, so the two do not
    // overlap.
    auto reopened = (editor.reset(), open());
    EXPECT_TRUE (reopened->bypassScreen.isVisible());
}

TEST_F (EditorFixture, AfterCloseAProfileChangeReachesNoView)
{
    {
        auto editor = open();
        ASSERT_TRUE (processor.setModeStateCallback != nullptr);
    }
    // The closing editor must clear its callback, or the profile change below could call into a
    // destroyed view.
    EXPECT_TRUE (processor.setModeStateCallback == nullptr);
    processor.modeBrowserModel.toggleDirection (false, false);
    pumpMessages (20);
}

TEST_F (EditorFixture, ACornerDragShowsAStillPictureAndStoresTheScaleOnRelease)
{
    auto editor = open();
    editor->constrainer.resizeStart();
    EXPECT_FALSE (editor->basicView.isVisible());
    EXPECT_TRUE (editor->resizeSnapshot.isVisible());
    EXPECT_NEAR (editor->resizeSnapshot.getAlpha(), 0.5f, 0.01f);

    editor->setSize (700, 950);
    editor->constrainer.resizeEnd();
    EXPECT_TRUE (editor->basicView.isVisible());
    EXPECT_FALSE (editor->resizeSnapshot.isVisible());

    // A second object reads the same file, so this checks what was written to disk and not what
    // the processor has in memory.
    PersistentState stored;
    stored.file = processor.persistentState.file;
    stored.deserialize();
    EXPECT_NEAR (stored.resizeRatio, 700.0f / 3728.0f, 1e-6);

    // Closes the window, clears the size kept in the processor, then opens again. With 0 by 0
    // stored the width comes from the saved ratio: 3728 * (700 / 3728) = 700.
    auto next = (editor.reset(), processor.setEditorSize (0, 0), open());
    EXPECT_EQ (next->getWidth(), 700);
}

// The grid has 48 steps, so 0.3 lies at 14.4, between two of them. Opening the window sets the
// knob's interval to the grid, which must not round the parameter, tell the host or add an undo
// step.
TEST_F (EditorFixture, OpeningTheWindowWithPitchSnapOnLeavesAnOffGridPitchAndTellsTheHostNothing)
{
    auto& pitch = *processor.parameters.getMPFByName ("Pitch");
    auto& pitchAsParameter = static_cast<juce::AudioProcessorParameter&> (pitch);
    processor.parameters.pitchQuant->setValueNotifyingHost (1.0f);
    pitchAsParameter.setValueNotifyingHost (0.3f);
    HostEar ear (processor, pitchAsParameter.getParameterIndex());
    const auto steps = processor.undoManager.getNumSteps();

    // The second opening checks that closing the first window left the pitch alone too.
    for (int opening = 0; opening < 2; ++opening)
    {
        auto editor = open();
        pumpMessages (30);
        EXPECT_FLOAT_EQ (pitchAsParameter.getValue(), 0.3f) << "opening " << opening;
        EXPECT_DOUBLE_EQ (editor->basicView.knobs[1]->knob.getInterval(), 1.0 / 48.0);
    }
    EXPECT_EQ (ear.changes, 0);
    EXPECT_EQ (processor.undoManager.getNumSteps(), steps);
}

TEST_F (EditorFixture, TurningPitchSnapOnThenUndoingLeavesTheStateAsBeforeAndDragsLandOnTheGrid)
{
    auto& pitchAsParameter = static_cast<juce::AudioProcessorParameter&> (*processor.parameters.getMPFByName ("Pitch"));
    auto& snap = *processor.parameters.pitchQuant;
    snap.setValueNotifyingHost (0.0f);
    pitchAsParameter.setValueNotifyingHost (0.3f);

    auto editor = open();
    // Taken after opening, so what the opening itself writes, such as the editor size, is in both
    // strings.
    const auto before = processor.getPresetStateAsString();
    auto& view = editor->basicView;
    MouseSynth mouse (view);
    mouse.click (centreOf (view, view.pitchSnapToggle));
    ASSERT_TRUE (snap.get());
    // 0.3 * 48 = 14.4 rounds to 14, so the value becomes 14 / 48, about 0.2917.
    EXPECT_FLOAT_EQ (pitchAsParameter.getValue(), std::round (0.3f * 48.0f) / 48.0f) << "a click snaps at once";

    // One undo must take back both the toggle and the pitch it moved, since the whole state is
    // compared.
    EXPECT_TRUE (editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0), editor.get()));
    EXPECT_FALSE (snap.get());
    EXPECT_EQ (processor.getPresetStateAsString(), before);

    // The snap steps the knob in the user's own gesture.
    mouse.click (centreOf (view, view.pitchSnapToggle));
    ASSERT_TRUE (snap.get());
    const auto knobCentre = centreOf (view, *view.knobs[1]);
    mouse.dragAlong (knobCentre, knobCentre.translated (0.0f, -37.0f), 4);
    const auto steps = pitchAsParameter.getValue() * 48.0f;
    EXPECT_NE (pitchAsParameter.getValue(), 0.3f);
    EXPECT_NEAR (steps, std::round (steps), 1e-3f);
}

TEST_F (EditorFixture, AWindowClosedMidDragEndsTheGestureAndLaterDragsAreHeardAndUndoable)
{
    struct Case
    {
        const char* what;
        MPF& parameter;
        // The press point in the basic view, for a window just opened.
        std::function<juce::Point<float> (BasicView&)> pressPoint;
    };
    // Works out where the low handle lies: the track loses half the height and 35 units at each
    // end. For a slider of 1070 by 100 its length is 900, so low values of 0, 0.5 and 1 lie at x =
    // 85, 535 and 985.
    auto bandLowHandle = [] (BasicView& view)
    {
        auto& slider = view.bandSlider;
        const auto h = (float) slider.getHeight();
        const auto length = juce::jmax ((float) slider.getWidth() - h, 0.0f) - 70.0f;
        const juce::Point<float> handle (h / 2.0f + 35.0f + length * slider.getLowValue(), h / 2.0f);
        return view.getLocalPoint (&slider, handle);
    };
    auto centreOfKnob = [] (BasicView& view) { return centreOf (view, *view.knobs[0]); };
    auto centreOfMix = [] (BasicView& view) { return centreOf (view, view.mixSlider); };
    const Case cases[] = {
        { "band low edge", *processor.parameters.bandsplitLowCutoff, bandLowHandle },
        { "Resolution knob", *processor.parameters.rateHz, centreOfKnob },
        { "Mix slider", *processor.parameters.wetMix, centreOfMix },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (c.parameter);
        // Sits outside the inner scope, so it still listens while the window closes.
        HostEar ear (processor, parameter.getParameterIndex());

        {
            auto editor = open();
            MouseSynth mouse (editor->basicView);
            const auto p = c.pressPoint (editor->basicView);
            mouse.down (p);
            // The test sends no mouse up here; the scope ends mid-drag, and the gesture has to end
            // with it.
            mouse.drag (p.translated (60.0f, -60.0f));
        }
        EXPECT_EQ (ear.begins, 1);
        EXPECT_EQ (ear.ends, 1);

        auto editor = open();
        MouseSynth mouse (editor->basicView);
        // Counted after the second window opens, so that just the next drag is measured.
        const auto steps = processor.undoManager.getNumSteps();
        const auto p = c.pressPoint (editor->basicView);
        // Goes against the first drag, and its four moves must form one gesture and one undo step.
        mouse.dragAlong (p, p.translated (-120.0f, 120.0f), 4);
        EXPECT_EQ (ear.begins, 2);
        EXPECT_EQ (ear.ends, 2);
        EXPECT_EQ (processor.undoManager.getNumSteps(), steps + 1);
    }
}

// Both processors use one settings file. The first was opened before the theme changed, so writing
// its ratio must keep the theme the second has saved since.
TEST_F (EditorFixture, ACornerDragInOneWindowKeepsTheThemeAnotherWindowSwitchedMeanwhile)
{
    auto first = open();
    GranularEffectAudioProcessor otherProcessor;
    GranularEffectAudioProcessorEditor second (otherProcessor);
    ASSERT_FALSE (processor.persistentState.lightTheme);

    second.basicView.settingsPopup.lightThemeRow.toggle.setToggleState (true, juce::sendNotificationSync);
    first->constrainer.resizeStart();
    first->setSize (700, 950);
    first->constrainer.resizeEnd();

    PersistentState stored;
    stored.file = processor.persistentState.file;
    stored.deserialize();
    EXPECT_TRUE (stored.lightTheme);
    EXPECT_NEAR (stored.resizeRatio, 700.0f / 3728.0f, 1e-6);

    // Puts the theme back, since the file outlasts this test and the check above wants the light
    // theme off at the start.
    second.basicView.settingsPopup.lightThemeRow.toggle.setToggleState (false, juce::sendNotificationSync);
}

TEST_F (EditorFixture, TheLogoMarkExplainsItselfAndMacrosWithoutATextShowNoBox)
{
    auto editor = open();
    auto& help = editor->basicView.eduTooltips;

    help.follow (&editor->bypassButton);
    EXPECT_EQ (help.getCurrentClient(), &editor->bypassButton);
    EXPECT_TRUE (help.isVisible());
    // y grows downwards, so the box ends gapToClient above the button's top at 2401.
    EXPECT_EQ (help.getBottom(), 2401 - EduTooltips::gapToClient);

    // Guards the loop: if each macro had a text, the hidden box would go untested.
    int withoutText = 0;
    for (const char* profile : { "FilterVerb2", "CleanWarp2" })
    {
        processor.modeBrowserModel.findAndLoad ("v2", profile, false);
        pumpMessages (20);
        for (int macro = 4; macro < 8; ++macro)
        {
            auto& knob = editor->basicView.knobs[(size_t) macro]->knob;
            help.follow (nullptr);
            help.follow (&knob);
            const bool hasText = knob.getEduTooltipDescription().trim().isNotEmpty();
            withoutText += hasText ? 0 : 1;
            EXPECT_EQ (help.isVisible(), hasText) << profile << " macro " << macro - 3;
        }
    }
    EXPECT_GT (withoutText, 0) << "these profiles leave macros unexplained";
}

TEST_F (EditorFixture, ASavedSizeALittleOffTheAspectShowsTheWholeViewCentredInTheWindow)
{
    auto editor = open();

    // Sizes the sizing keeps as they are (within its tolerance of the aspect): a little wider
    // than the design, a little taller, and the design's own.
    const std::pair<int, int> sizes[] = { { 700, 940 }, { 700, 962 }, { 800, 1086 } };
    for (const auto& [width, height] : sizes)
    {
        restoreEditorSize (width, height);
        pumpMessages (50);
        ASSERT_EQ (sizeOf (*editor), (std::pair { width, height }));

        const auto view = editor->basicView.getBoundsInParent().toFloat();
        const auto window = editor->getLocalBounds().toFloat();
        // Half a pixel allows for rounding. At 700 by 940 the height sets the scale: 940 / 5060
        // makes the view 692.6 wide, with about 3.7 free on each side.
        EXPECT_TRUE (window.expanded (0.5f).contains (view)) << width << " x " << height << ": the view lies at " << view.toString();
        EXPECT_NEAR (view.getCentreX(), window.getCentreX(), 1.0f) << width << " x " << height;
        EXPECT_NEAR (view.getCentreY(), window.getCentreY(), 1.0f) << width << " x " << height;
        // One side must fill the window; centring alone would also accept a view that is too
        // small.
        EXPECT_TRUE (std::abs (view.getWidth() - window.getWidth()) < 1.0f || std::abs (view.getHeight() - window.getHeight()) < 1.0f)
            << width << " x " << height << ": the view fills neither side";
        // The logo mark's button and the still picture of a corner drag lie where the view does.
        EXPECT_EQ (editor->bypassButton.getTransform(), editor->basicView.getTransform());
        EXPECT_EQ (editor->resizeSnapshot.getTransform(), editor->basicView.getTransform());
    }
}

TEST (EditorViewTransform, AtEveryWindowSizeTheViewStartsInsideTheWindowAndFitsIt)
{
    // Every width the sizing allows, at the design's aspect and a pixel either side of it.
    for (int width = EditorSizing::minWidth; width <= EditorSizing::designWidth; ++width)
        for (int dh : { -1, 0, 1 })
        {
            // For width 700 this tries 949, 950 and 951.
            const int height = (int) std::lround (width / EditorSizing::aspect) + dh;
            const auto transform = GranularEffectAudioProcessorEditor::viewTransformFor (width, height);
            ASSERT_TRUE (transform.has_value());
            const auto view = juce::Rectangle<float> (EditorSizing::designWidth, EditorSizing::designHeight).transformedBy (*transform);
            // The origin gets no tolerance: a slightly negative offset would push the view's first
            // row or column out of the window. The far edges allow 0.01 for float error.
            ASSERT_GE (transform->getTranslationX(), 0.0f) << width << " x " << height;
            ASSERT_GE (transform->getTranslationY(), 0.0f) << width << " x " << height;
            ASSERT_LE (view.getRight(), (float) width + 0.01f) << width << " x " << height;
            ASSERT_LE (view.getBottom(), (float) height + 0.01f) << width << " x " << height;
        }
}

// Editor sizes are logical, and times the host's scale they give screen pixels. 1180 pixels allow
// a height of 590 at scale 2 and 786 at 1.5, where 786 * 1.5 = 1179.
TEST_F (EditorFixture, UnderAHostsDisplayScaleTheWindowStaysWithinTheDisplaysHeight)
{
    auto editor = open();
    // The test display is 1920 x 1200.
    struct Case { float scale; int maxHeightOnScreen; };
    const Case cases[] = { { 2.0f, 1180 }, { 1.5f, 1180 }, { 1.0f, 1180 } };
    for (const auto& c : cases)
    {
        editor->setScaleFactor (c.scale);
        EXPECT_LE ((float) editor->getHeight() * c.scale, (float) c.maxHeightOnScreen) << c.scale;
        EXPECT_LE ((float) editor->constrainer.getMaximumHeight() * c.scale, (float) c.maxHeightOnScreen) << c.scale;
        // Keeps the limit from being needlessly low: it lies less than two logical pixels under
        // the display's.
        EXPECT_GT ((float) editor->constrainer.getMaximumHeight() * c.scale, (float) c.maxHeightOnScreen - 2.0f * c.scale) << c.scale;
    }
}

namespace
{
// A window with a 58-pixel title bar round the editor, as the Standalone puts it.
struct FramedWindow : juce::DocumentWindow
{
    FramedWindow (juce::Component& content, juce::Point<int> topLeft)
        : juce::DocumentWindow ("framed", juce::Colours::black, 0, true)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (58);
        // The window does not own the editor and takes its size from it. The test clears the
        // content before the editor goes.
        setContentNonOwned (&content, true);
        setTopLeftPosition (topLeft);
        setVisible (true);
    }
    void closeButtonPressed() override {}
};

juce::Rectangle<int> usableArea (const juce::Component& c)
{
    return juce::Desktop::getInstance().getDisplays().getDisplayForRect (c.getScreenBounds())->userArea;
}
} // namespace

TEST_F (EditorFixture, TheWholeWindowStaysOnTheDisplayWhenTheCornerGrowsItAndWhenItReopens)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run through CTest, which starts Xvfb)";

    {
        auto editor = open();
        FramedWindow window (*editor, { 100, 400 });
        pumpMessages (100);
        MouseSynth mouse (*editor);
        const auto corner = editor->resizeCorner.getBounds().toFloat().getCentre();
        // Drags far past the display's edge, so the limits and not the mouse set the final size.
        mouse.dragAlong (corner, corner + juce::Point<float> (3000.0f, 3000.0f), 6);
        pumpMessages (50);

        const auto area = usableArea (window);
        EXPECT_TRUE (area.contains (window.getScreenBounds())) << window.getScreenBounds().toString() << " on " << area.toString();
        EXPECT_GT (window.getScreenBounds().getBottom(), area.getBottom() - 3) << "the corner reached the bottom";
        window.clearContentComponent();
    }

    // Re-opened at the size saved then, from a place above the display.
    processor.setEditorSize (871, 1237);
    // 1237 plus the 58 of the title bar is 1295, more than the test display's 1200, so the window
    // must shrink as well as move down. 871 / 1237 is 0.704, and the aspect must come back to
    // about 0.737.
    auto editor = open();
    FramedWindow window (*editor, { 100, -30 });
    ASSERT_TRUE (pumpUntil ([&] { return usableArea (window).contains (window.getScreenBounds()); }, 2000))
        << window.getScreenBounds().toString();
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 3728.0 / 5060.0, 0.01);
    window.clearContentComponent();
}
