#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"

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
} // namespace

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

    float x = 3728.0f, y = 5060.0f;
    editor->basicView.getTransform().transformPoint (x, y);
    EXPECT_NEAR (x, 652.0f, 0.01f);
    EXPECT_TRUE (editor->basicView.isVisible());
    EXPECT_FALSE (editor->resizeSnapshot.isVisible());
}

TEST_F (EditorFixture, ARestoredEditorSizeResizesTheOpenWindowWithinItsLimits)
{
    auto editor = open();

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
    const float after = before < 0.5f ? 0.9f : 0.1f;

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (after);
    parameter.endChangeGesture();
    ASSERT_NEAR (parameter.getValue(), after, 1e-6);

    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    const auto alt = juce::ModifierKeys::altModifier;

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

    EXPECT_TRUE (pumpUntil ([&] { return editor->bypassScreen.isVisible(); }));

    auto reopened = (editor.reset(), open());
    EXPECT_TRUE (reopened->bypassScreen.isVisible());
}

TEST_F (EditorFixture, AfterCloseAProfileChangeReachesNoView)
{
    {
        auto editor = open();
        ASSERT_TRUE (processor.setModeStateCallback != nullptr);
    }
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

    PersistentState stored;
    stored.file = processor.persistentState.file;
    stored.deserialize();
    EXPECT_NEAR (stored.resizeRatio, 700.0f / 3728.0f, 1e-6);

    auto next = (editor.reset(), processor.setEditorSize (0, 0), open());
    EXPECT_EQ (next->getWidth(), 700);
}
