/*
 * Checks the time-warp graph's toolbar on a real processor, together with the shape popup it
 * opens. Clicks go through the view that holds both, and the results are read back from painted
 * pixels, the curve as a string, the undo step count and the parameters. Closing the popup only
 * posts a request that the message loop carries out later, so tests that close it pump messages
 * before they look at the outcome. The shapes folder on disk is deleted before and after each
 * test.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "core/VeskUtils.h"
#include "toolkit/ViewGlob.h"
#include "views/GraphPresetBrowserPopup.h"
#include "views/TimeWarpManagementIcons.h"

#include <memory>

namespace
{
const juce::Colour iconGrey { 218, 218, 218 };
const juce::Colour tabColour { 24, 24, 24 };

// Where the processor's catalogue looks for shapes: a file written here is found after
// shapeBrowserModel is refreshed. The fixture deletes the whole folder, so nothing kept in it
// survives a test.
juce::File shapesFolder() { return VeskUtils::miscRootFolder().getChildFile ("sd shapes"); }

// The toolbar on a real processor, in a view with its shape popup, on a black background so
// that icon pixels can be told from the rest.
struct ToolbarFixture : ::testing::Test
{
    ToolbarFixture()
    {
        // Must come before the processor is built, so that its catalogue starts without shapes
        // left by an earlier run; the reset test counts on there being no initial shape.
        shapesFolder().deleteRecursively();
        processor = std::make_unique<GranularEffectAudioProcessor>();
        glob = std::make_unique<ViewGlob> (processor->parameters);
        toolbar = std::make_unique<TimeWarpManagementIcons> (processor->shapeBrowserModel, *processor, *glob, [this] { ++saves; });
        popup = std::make_unique<GraphPresetBrowserPopup> (processor->shapeBrowserModel, *glob);

        view.setBounds (0, 0, 3728, 2400);
        view.addAndMakeVisible (*toolbar);
        view.addChildComponent (*popup);
        toolbar->setBounds (0, 0, 3728, 196);
        popup->setBounds (0, 192, 1863, 2182);
        toolbar->setPopupComponent (popup.get());
    }

    // The order matters. An open popup ends its modal state first, then both widgets go, and the
    // message loop runs so that a posted close is handled while the glob and the processor still
    // exist. The glob goes before the processor because it was built on the processor's
    // parameters. A test may already have dropped the popup, hence the null check.
    ~ToolbarFixture() override
    {
        if (popup != nullptr && popup->isCurrentlyModal (false))
            popup->exitModalState (0);
        popup.reset();
        toolbar.reset();
        pumpMessages (20);
        glob.reset();
        processor.reset();
        shapesFolder().deleteRecursively();
    }

    struct Background : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    juce::String curve() const { return processor->getGraphStateAsString(); }
    int undoSteps() const { return processor->undoManager.getNumSteps(); }

    // Pixels of the painted view within `tolerance` of `colour` inside a component's box.
    int pixelsNear (const juce::Component& c, juce::Colour colour, int tolerance = 6)
    {
        return countPixelsNear (PaintedImage (view, 1.0f), c.getBoundsInParent(), colour, tolerance);
    }

    // Looks up the mode at the time of the call, so after a mode change it gives the new colour; a
    // test that wants the old one has to name that mode itself.
    juce::Colour modeColour() const { return ModeUtils::colourOf (glob->currentMode); }

    Background view;
    std::unique_ptr<GranularEffectAudioProcessor> processor;
    std::unique_ptr<ViewGlob> glob;
    std::unique_ptr<TimeWarpManagementIcons> toolbar;
    std::unique_ptr<GraphPresetBrowserPopup> popup;
    int saves = 0;
};
} // namespace

TEST_F (ToolbarFixture, PlacesSixIconsInTheirSlotsWithDividersBetween)
{
    struct Case
    {
        int toolbarWidth;
        std::vector<juce::Rectangle<int>> icons;
        std::vector<juce::Rectangle<int>> dividers;
    };
    // In the narrow case the row runs from 100 to 932. The third divider ends at 922 + 8 = 930,
    // which leaves 2 units for the reset slot; the icons and dividers from there on get zero
    // width, never a negative one.
    const Case cases[] = {
        { 3728,
          { { 147, 54, 224, 88 }, { 506, 54, 84, 88 }, { 758, 54, 84, 88 }, { 1008, 54, 88, 88 }, { 1223, 54, 239, 88 }, { 1543, 54, 257, 88 } },
          { { 418, 54, 8, 88 }, { 670, 54, 8, 88 }, { 922, 54, 8, 88 }, { 1174, 54, 8, 88 }, { 1503, 54, 8, 88 } } },
        // A row of 832 units: the reset slot keeps 2 units, the rest is cut to nothing.
        { 1032,
          { { 147, 54, 224, 88 }, { 506, 54, 84, 88 }, { 758, 54, 84, 88 }, { 1008, 54, 0, 88 }, { 973, 54, 0, 88 }, { 964, 54, 0, 88 } },
          { { 418, 54, 8, 88 }, { 670, 54, 8, 88 }, { 922, 54, 8, 88 }, { 932, 54, 0, 88 }, { 932, 54, 0, 88 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.toolbarWidth);
        toolbar->setSize (c.toolbarWidth, 196);
        for (size_t i = 0; i < c.icons.size(); ++i)
            EXPECT_EQ (toolbar->icons[i]->getBounds(), c.icons[i]) << "icon " << i;
        for (size_t i = 0; i < c.dividers.size(); ++i)
            EXPECT_EQ (toolbar->dividers[i]->getBounds(), c.dividers[i]) << "divider " << i;
    }

    // Left to right: browse, save, step switch, reset, random stepped, random curved.
    const std::vector<juce::Component*> order { &toolbar->browseButton, &toolbar->saveButton, &toolbar->stepEditorToggle,
                                                &toolbar->initButton, &toolbar->steppyButton, &toolbar->curvyButton };
    EXPECT_EQ (toolbar->icons, order);
}

TEST_F (ToolbarFixture, TheBrowseIconTakesTheProfileColourWhileThePopupIsOpen)
{
    glob->setCurrentMode (DEGRADE_WARP);
    const auto& browse = toolbar->browseButton;
    EXPECT_GT (pixelsNear (browse, iconGrey), 0);
    EXPECT_EQ (pixelsNear (browse, modeColour()), 0);

    MouseSynth mouse (view);
    // The middle of the browse icon: 147 + 224 / 2 = 259 and 54 + 88 / 2 = 98.
    mouse.click ({ 259, 98 });
    ASSERT_TRUE (popup->isVisible() && popup->isCurrentlyModal (false));
    EXPECT_GT (pixelsNear (browse, modeColour()), 0);
    EXPECT_EQ (pixelsNear (browse, iconGrey), 0);
    // (125, 20) is left of and above the icon's box, which starts at (147, 54), so the icon cannot
    // colour it.
    EXPECT_EQ (PaintedImage (view, 1.0f).at (125, 20), tabColour) << "the tab behind the icon";

    // A profile change while open leaves the icon alone; the close still restores the grey.
    glob->setCurrentMode (FAUXCODER);
    EXPECT_GT (pixelsNear (browse, ModeUtils::colourOf (DEGRADE_WARP)), 0);

    popup->inputAttemptWhenModal(); // a click outside the popup
    // The close is only pending here; the popup is hidden and the icon turns grey once the message
    // loop has run, hence the pumping.
    EXPECT_TRUE (toolbar->isPopupClosing());
    ASSERT_TRUE (pumpUntil ([&] { return ! toolbar->isPopupClosing(); }, 2000));
    EXPECT_FALSE (popup->isVisible());
    EXPECT_EQ (toolbar->getBrowseIconColour(), iconGrey);
    EXPECT_GT (pixelsNear (browse, iconGrey), 0);
    EXPECT_EQ (pixelsNear (browse, ModeUtils::colourOf (DEGRADE_WARP)), 0);
    EXPECT_EQ (PaintedImage (view, 1.0f).at (125, 20), juce::Colours::black) << "no tab once closed";
}

TEST_F (ToolbarFixture, WhileAClosePendsFurtherTogglesChangeNothing)
{
    toolbar->togglePopup();
    // The second toggle asks for a close. Until the loop runs, the popup stays visible although
    // isPopupOpen already says false, and the toggle and outside click that follow must not reopen
    // it.
    toolbar->togglePopup();
    ASSERT_TRUE (toolbar->isPopupClosing());
    toolbar->togglePopup();
    popup->inputAttemptWhenModal();
    EXPECT_FALSE (toolbar->isPopupOpen());
    EXPECT_TRUE (popup->isVisible()) << "the close runs on the next turn of the loop";

    ASSERT_TRUE (pumpUntil ([&] { return ! popup->isVisible(); }, 2000));
    toolbar->togglePopup();
    EXPECT_TRUE (popup->isVisible());
}

TEST_F (ToolbarFixture, WithoutAPopupTheBrowseButtonOnlyFlipsTheTab)
{
    // With no popup there is no close to wait for, so each toggle takes effect at once, and the
    // icon stays grey even while the tab shows. This toolbar has no view behind it, so a missing
    // tab leaves transparent pixels, not black.
    auto alone = std::make_unique<TimeWarpManagementIcons> (processor->shapeBrowserModel, *processor, *glob, [] {});
    alone->setBounds (0, 0, 3728, 196);
    for (bool open : { true, false, true })
    {
        alone->togglePopup();
        EXPECT_EQ (alone->isPopupOpen(), open);
        EXPECT_FALSE (alone->isPopupClosing());
        EXPECT_EQ (PaintedImage (*alone, 1.0f).at (125, 20), open ? tabColour : juce::Colours::transparentBlack);
        EXPECT_EQ (alone->getBrowseIconColour(), iconGrey);
    }
}

TEST_F (ToolbarFixture, APostedCloseOutlivedByNeitherSideTouchesNothingGone)
{
    struct Case { const char* what; bool dropToolbar; bool dropPopup; };
    const Case cases[] = { { "toolbar gone", true, false }, { "popup gone", false, true }, { "both gone", true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case needs both sides, so whatever the case before dropped is built again: the
        // second case starts without a toolbar, the third without a popup.
        if (toolbar == nullptr)
        {
            toolbar = std::make_unique<TimeWarpManagementIcons> (processor->shapeBrowserModel, *processor, *glob, [] {});
            view.addAndMakeVisible (*toolbar);
        }
        if (popup == nullptr)
        {
            popup = std::make_unique<GraphPresetBrowserPopup> (processor->shapeBrowserModel, *glob);
            view.addChildComponent (*popup);
        }
        toolbar->setPopupComponent (popup.get());
        toolbar->togglePopup();
        // Posts the close without running it; one or both sides are then destroyed before the loop
        // gets to it.
        toolbar->togglePopup();

        if (c.dropPopup)
        {
            popup->exitModalState (0);
            popup.reset();
        }
        if (c.dropToolbar)
            toolbar.reset();
        // The posted close gets its turn here. With both sides gone there is nothing left to
        // compare, so that case passes by getting through this line without a crash.
        pumpMessages (50);

        if (toolbar != nullptr)
        {
            EXPECT_FALSE (toolbar->isPopupClosing()) << "a toolbar that outlives its popup is not stuck";
            EXPECT_EQ (toolbar->getBrowseIconColour(), iconGrey);
        }
        if (popup != nullptr)
        {
            EXPECT_TRUE (popup->isVisible()) << "nobody was left to close it";
            popup->onCloseRequest(); // its toolbar is gone: nothing happens
            // The popup is left closed and hidden, so that the next case's first toggle opens it.
            popup->exitModalState (0);
            popup->setVisible (false);
        }
    }
}

TEST_F (ToolbarFixture, ThePencilShowsTheProfileColourWhileStepDrawingIsOn)
{
    glob->setCurrentMode (LO_FIZZLY);
    auto& step = toolbar->stepEditorToggle;
    auto& parameter = *processor->parameters.stepEditorToggle;
    ASSERT_FALSE (parameter.get());
    EXPECT_EQ (pixelsNear (step, modeColour()), 0);

    MouseSynth mouse (view);
    mouse.click (step.getBounds().getCentre().toFloat());
    EXPECT_TRUE (parameter.get());
    EXPECT_GT (pixelsNear (step, modeColour()), 0);
    EXPECT_EQ (pixelsNear (step, iconGrey), 0);

    // A profile change recolours it at once.
    glob->setCurrentMode (HARMO_NICER);
    EXPECT_GT (pixelsNear (step, modeColour()), 0);

    // The parameter set elsewhere (an undo, a state restore) reaches the switch.
    parameter.setValueNotifyingHost (0.0f);
    EXPECT_FALSE (step.button.getToggleState());
    EXPECT_GT (pixelsNear (step, iconGrey), 0);
    EXPECT_EQ (pixelsNear (step, modeColour()), 0);

    mouse.click (step.getBounds().getCentre().toFloat());
    EXPECT_TRUE (parameter.get());
    processor->undoManager.undo();
    EXPECT_FALSE (parameter.get()) << "the click was one undo step";
}

TEST_F (ToolbarFixture, ResetLoadsTheInitialShapeAsOneUndoStepAndDoesNothingWithoutIt)
{
    MouseSynth mouse (view);
    const auto resetPoint = toolbar->initButton.getBounds().getCentre().toFloat();
    processor->parameters.timeWarp.formula.setState (juce::JSON::parse (R"({"points": [{"x": 0, "y": 0.2}, {"x": 1, "y": 0.7}]})"));
    // The baselines are taken after the formula is set directly, so they describe the state just
    // before the click.
    const auto drawn = curve();
    const auto steps = undoSteps();

    // No "Basic/-- Init --" in the catalogue: nothing happens.
    mouse.click (resetPoint);
    EXPECT_EQ (curve(), drawn);
    EXPECT_EQ (undoSteps(), steps);

    // With it (a shape file that is not the start curve): the click loads it.
    const juce::String init = R"({"points": [{"x": 0, "y": 0.5, "t": 0}, {"x": 1, "y": 0.25, "t": 0}]})";
    ASSERT_TRUE (VeskUtils::writeTextFile (shapesFolder().getChildFile ("Basic/-- Init --.shape"), init));
    processor->shapeBrowserModel.refresh();
    mouse.click (resetPoint);
    // The second point's y tells the loaded shape (0.25) from the drawn one (0.7).
    EXPECT_EQ (processor->parameters.timeWarp.formula.getState()["points"][1]["y"], juce::var (0.25));
    EXPECT_EQ (undoSteps(), steps + 1);

    processor->undoManager.undo();
    EXPECT_EQ (curve(), drawn);
}

TEST_F (ToolbarFixture, EachDieMakesANewCurveAsOneUndoStep)
{
    MouseSynth mouse (view);
    const auto start = curve();
    const auto steps = undoSteps();

    mouse.click (toolbar->steppyButton.getBounds().getCentre().toFloat());
    const auto steppy = curve();
    EXPECT_NE (steppy, start);
    EXPECT_EQ (undoSteps(), steps + 1);

    mouse.click (toolbar->curvyButton.getBounds().getCentre().toFloat());
    EXPECT_NE (curve(), steppy);
    EXPECT_EQ (undoSteps(), steps + 2);

    // Undone one at a time: the first undo must give back the stepped curve and not the start,
    // which shows that the two clicks were not merged.
    processor->undoManager.undo();
    EXPECT_EQ (curve(), steppy);
    processor->undoManager.undo();
    EXPECT_EQ (curve(), start);
}

TEST_F (ToolbarFixture, SaveCallsTheGivenAction)
{
    MouseSynth mouse (view);
    mouse.click (toolbar->saveButton.getBounds().getCentre().toFloat());
    // The fixture's save action counts its calls, so 1 means that one click ran it once.
    EXPECT_EQ (saves, 1);
}

TEST_F (ToolbarFixture, EveryControlExplainsItselfOnHover)
{
    const std::vector<std::pair<EduTooltipClient*, const char*>> expected {
        { &toolbar->browseButton, "Browse graph presets" }, { &toolbar->saveButton, "Save graph preset" },
        { &toolbar->initButton, "Clear all breakpoints and reset the graph input panel" },
        { &toolbar->steppyButton, "Randomize the time warp graph panel with emphasis on steps" },
        { &toolbar->curvyButton, "Randomize the time warp graph with emphasis on curves" },
    };
    for (auto [client, description] : expected)
    {
        EXPECT_EQ (client->getEduTooltipDescription(), description);
        EXPECT_FALSE (client->eduTooltipHidden);
    }
    EXPECT_EQ (toolbar->stepEditorToggle.getEduTooltipTitle(), "Step Editor Toggle");
}
