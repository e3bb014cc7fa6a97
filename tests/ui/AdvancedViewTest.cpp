/*
 * Tests the advanced view: where its parts lie, which parameters its editors and knobs show, how
 * tabs are pressed and dragged to make modulation links, and how profile changes reach it. Most
 * tests build the view alone at its design size, send synthetic mouse events in its coordinates
 * and read the resulting links back from the processor's parameters. The last ones open the whole
 * editor window, where the view sits scaled and hidden. A profile change arrives through the
 * processor's setModeStateCallback, which the window manages itself and the lone view needs wired
 * by hand.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/PluginProcessor.h"
#include "engine/CurveModulator.h"
#include "views/AdvancedView.h"
#include "views/GranularEffectAudioProcessorEditor.h"

namespace
{
// The view keeps working on the processor it is given, so the processor is declared first and
// destroyed last.
struct AdvancedViewFixture : ::testing::Test
{
    AdvancedViewFixture()
    {
        // Starts without links, so tests can check absolute link counts.
        processor.parameters.clearInterLinks();
        // At the design size one unit in the layout is one unit for the mouse, with no scaling to
        // undo.
        view.setBounds (0, 0, AdvancedView::designWidth, AdvancedView::designHeight);
    }

    MetaModulator& panel() { return *view.metaModulator; }

    // A point in the view's coordinates at the centre of a descendant.
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        // The centre is taken in the descendant's own coordinates and mapped up through its
        // parents, so it holds however deeply the component is nested.
        return view.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    juce::Point<float> tabCentre (int index) const { return centreOf (*view.metaModulator->getTabs()[(size_t) index]); }

    // Counts the editors' own visible flags, which works although the view is not on a desktop.
    int shownEditors()
    {
        int shown = 0;
        for (auto* editor : panel().getEditors())
            shown += editor->isVisible() ? 1 : 0;
        return shown;
    }

    GranularEffectAudioProcessor processor;
    AdvancedView view { processor };
};

// Sets which optional effects a profile turns on and applies it as a profile load does.
void applyProfileWithEffects (GranularEffectAudioProcessor& processor, juce::Array<juce::var> effects)
{
    // Starts from the processor's current state and replaces only the effect list, so everything
    // else in the profile stays as it was.
    auto profile = juce::JSON::parse (processor.getModeState());
    profile.getDynamicObject()->setProperty ("onOptionalAudioProcesses", effects);
    // A failed ASSERT leaves only this helper, which must return void for it; the calling test
    // carries on.
    ASSERT_TRUE (processor.setModeState ("LO-FIZZLY", juce::JSON::toString (profile)));
}
} // namespace

TEST_F (AdvancedViewFixture, TheDesignBoxIsLaidOutAsDrawn)
{
    EXPECT_EQ (panel().getBounds(), juce::Rectangle<int> (0, 160, 3728, 2000));
    ASSERT_EQ (panel().getTabs().size(), 26u);
    // The 26 tabs take 26 x 76 = 1976 of the panel's 2000 units of height.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ (panel().getTabs()[(size_t) i]->getBounds(), juce::Rectangle<int> (0, i * 76, 260, 76)) << i;
    // The editor starts where the tab column ends: 260 + 3468 = 3728, the full width.
    EXPECT_EQ (panel().getEditors()[0]->getBounds(), juce::Rectangle<int> (260, 0, 3468, 2000));
    EXPECT_EQ (view.saveModeButton.getBounds(), juce::Rectangle<int> (0, 2160, 3728, 70));
    EXPECT_EQ (view.saveModeButton.getButtonText(), "SAVE MODE");

    ASSERT_EQ (view.knobs.size(), 21u);
    // Five knobs to a row: knob 7 is in column 2 of row 1, at x 1490 and y 2476. Knob 20 is alone
    // in the fifth row, which starts at 3214 and ends at 3460, where the effects begin.
    for (int i = 0; i < 21; ++i)
        EXPECT_EQ (view.knobs[(size_t) i]->getBounds(), juce::Rectangle<int> ((i % 5) * 745, 2230 + (i / 5) * 246, 745, 246)) << i;

    ASSERT_EQ (view.optionalFXViews.size(), 4u);
    // Four strips of 200 end at 4260, where the matrix starts; its 800 units bring the view to its
    // full height of 5060.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (view.optionalFXViews[(size_t) i]->getBounds(), juce::Rectangle<int> (0, 3460 + i * 200, 3728, 200)) << i;

    EXPECT_EQ (view.modMatrix.getBounds(), juce::Rectangle<int> (0, 4260, 3728, 800));
    // The drop layer covers the whole view, so it must let clicks through; otherwise the tabs and
    // knobs would never receive the mouse.
    EXPECT_EQ (view.modDrop.getBounds(), view.getLocalBounds());
    // Both start as true so that a false result can only have been written by the call.
    bool clicks = true, childClicks = true;
    view.modDrop.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);
}

TEST_F (AdvancedViewFixture, EverySourceHasItsTabItsCurveOrABlankAndItsFields)
{
    // Rows follow the order of the tabs, and the same index reaches the tab, its editor and its
    // recipe. A new source has to take the same place in all of them and here.
    const struct { const char* tab; const char* modulator; bool curve; std::vector<const char*> fields; } cases[] = {
        { "time warp", "Time warp", true, { "Time Warp Amount", "Time Warp Length", "Graph Quantization", "Time Warp Skew" } },
        { "time warp deriv", "Time Warp Deriv", false, { "tw deriv amount" } },
        { "lfo1", "LFO 1", false, { "lfo1 amount", "lfo1 rate", "lfo1 phase" } },
        { "lfo2", "LFO 2", false, { "lfo2 amount", "lfo2 rate", "lfo2 phase" } },
        { "lfo3", "LFO 3", false, { "lfo3 amount", "lfo3 rate", "lfo3 phase" } },
        { "oct n 1", "Oct Noise 1", false, { "octave noise amount" } },
        { "Dlfo1", "D-LFO 1", true, { "drawable lfo1 rate", "drawable lfo1 amt", "drawable lfo1 phase", "drawable lfo1 quant" } },
        { "unison 1", "Unison 1", true, { "unison amount", "num voices" } },
        { "unison 2", "Unison 2", true, { "unison amount 2", "num voices" } },
        { "unison 3", "Unison 3", true, { "unison amount 3", "num voices" } },
        { "uni list 1", "Uni List 1", false, {} },
        { "rand1", "Random 1", true, { "rand1 amount", "rand1 quant" } },
        { "rand2", "Random 2", true, { "rand2 amount" } },
        { "rand3 (c)", "Random 3", true, { "rand3 amount", "rand3 quant" } },
        { "rand4", "Random 4", true, { "rand4 amount" } },
        { "grain seq", "Sequencer1", true, { "grain seq amt", "grain seq length", "grain sequencer quant" } },
        { "grain seq2", "Sequencer2", true, { "grain seq2 amt", "grain seq2 length", "grain seq2 quant" } },
        { "randBias1", "RBias1", false, { "randBias1 amt", "randBias1 bias" } },
        { "arp", "arp", false, { "arp note index", "arp scale", "arp oct range" } },
        { "macro1", "Macro 1", true, { "Profile Macro 1" } },
        { "macro2", "Macro 2", true, { "Profile Macro 2" } },
        { "macro3", "Macro 3", true, { "Profile Macro 3" } },
        { "macro4", "Macro 4", true, { "Profile Macro 4" } },
        { "i macro1", "iMacro 1", true, { "iMacro1" } },
        { "i macro2", "iMacro 2", true, { "iMacro2" } },
        { "i macro3", "iMacro 3", true, { "iMacro3" } },
    };
    // The counts must agree before the loop, which indexes the editors by row.
    ASSERT_EQ (panel().getEditors().size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.tab);
        auto& editor = *panel().getEditors()[i];
        // The editor holds only an id, so the modulator is looked up in the parameters and checked
        // for null before its name is read.
        auto* modulator = processor.parameters.getModulatorById (editor.modulatorId);
        ASSERT_NE (modulator, nullptr);
        EXPECT_EQ (modulator->name, c.modulator);
        EXPECT_EQ (editor.name, c.tab);
        EXPECT_EQ (panel().getTabs()[i]->name, c.tab);
        EXPECT_EQ (panel().getTabs()[i]->modulatorId, editor.modulatorId);
        // A curve editor must be the first child. The cast gives null both for another type and
        // for no child, so `false` covers any blank.
        EXPECT_EQ (dynamic_cast<FormulaEditor*> (editor.getChildComponent (0)) != nullptr, c.curve);

        // The recipe gives each field's parameter id as the second of a pair; the names are
        // resolved through the parameters, not read from the sliders.
        const auto& recipe = AdvancedView::editorRecipes()[i];
        ASSERT_EQ (editor.getSliders().size(), c.fields.size());
        for (size_t k = 0; k < c.fields.size(); ++k)
            EXPECT_EQ (processor.parameters.getMPFById (recipe.sliders[k].second)->getName (128), c.fields[k]);
    }
    EXPECT_FALSE (view.timeWarpGraph.hideGuideLines);
}

TEST_F (AdvancedViewFixture, TheKnobsAreTheTwentyOneEngineParameters)
{
    const char* names[] = { "Resolution", "Pitch", "sizeFactor", "Scatter", "pan", "Feedback", "num voices",
                            "Wet Mix", "autocorrelate", "pitch movement", "input pan", "rev on pitch up", "always rev",
                            "duck amount", "feedback time", "amp", "limiter 1 pregain", "limiter 1 thres",
                            "raw read rate", "correlation quality", "ngTimeWarpOnOff" };
    // Ties the number of knobs built to the list of names; the loop then checks the published ids
    // in the same order.
    ASSERT_EQ (view.knobs.size(), std::size (names));
    for (size_t i = 0; i < std::size (names); ++i)
        EXPECT_EQ (processor.parameters.getMPFById (AdvancedView::knobParameterIds()[i])->getName (128), names[i]);
}

TEST_F (AdvancedViewFixture, PressingATabShowsItsEditorAlone)
{
    MouseSynth mouse (view);
    EXPECT_EQ (panel().getSelectedIndex(), 0) << "a new view shows the time warp";
    // Includes the last tab, the same tab twice running and a return to the first, so pressing the
    // open tab must leave it open.
    const int presses[] = { 2, 25, 25, 7, 0 };
    for (int k : presses)
    {
        SCOPED_TRACE (k);
        mouse.click (tabCentre (k));
        EXPECT_EQ (panel().getSelectedIndex(), k);
        EXPECT_TRUE (panel().getEditors()[(size_t) k]->isVisible());
        EXPECT_EQ (shownEditors(), 1);
        EXPECT_EQ (panel().getEditors()[(size_t) k]->getBounds(), juce::Rectangle<int> (260, 0, 3468, 2000));
    }
    EXPECT_TRUE (processor.parameters.getInterLinks().empty()) << "a plain click drops on its own tab";
    EXPECT_FALSE (view.modDrop.isIndicatorShown());
}

TEST_F (AdvancedViewFixture, WithoutTabsTheShownEditorFillsThePanel)
{
    MouseSynth mouse (view);
    // Opens an editor other than the first, so the bounds checked below belong to the one on show
    // and the choice must survive hiding the tabs.
    mouse.click (tabCentre (4));
    panel().setShowTabs (false);
    for (auto& tab : panel().getTabs())
        EXPECT_FALSE (tab->isVisible());
    // The 260 units of the tab column go to the editor, which then covers the panel from its left
    // edge.
    EXPECT_EQ (panel().getEditors()[4]->getBounds(), juce::Rectangle<int> (0, 0, 3728, 2000));

    panel().setShowTabs (true);
    EXPECT_TRUE (panel().getTabs()[0]->isVisible());
    EXPECT_EQ (panel().getEditors()[4]->getBounds(), juce::Rectangle<int> (260, 0, 3468, 2000));
}

TEST_F (AdvancedViewFixture, DraggingATabOntoAKnobLinksItAndTheMatrixShowsIt)
{
    MouseSynth mouse (view);
    const auto from = tabCentre (2); // "lfo1"
    const auto to = centreOf (*view.knobs[0]); // "Resolution"

    mouse.down (from);
    // Moves 40 units sideways from the tab's centre, which is still inside the 260 wide tab: the
    // indicator appears before the pointer reaches any target.
    mouse.drag (from.translated (40.0f, 0.0f));
    EXPECT_TRUE (view.modDrop.isIndicatorShown());
    mouse.drag (to);
    mouse.up (to);
    EXPECT_FALSE (view.modDrop.isIndicatorShown());

    const auto links = processor.parameters.getInterLinkCopies();
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].source, &processor.parameters.lfo1);
    EXPECT_EQ (links[0].destination, processor.parameters.rateHz);
    // A drop gives the link its starting values: a quarter amount, unipolar and additive.
    EXPECT_FLOAT_EQ (links[0].amount, 0.25f);
    EXPECT_FALSE (links[0].isBipolar);
    EXPECT_EQ (links[0].linkType, LinkType::additive);

    ASSERT_EQ (view.modMatrix.getRows().size(), 1u);
    EXPECT_EQ (view.modMatrix.getRows()[0]->sourceLabel.getText(), "LFO 1");
    EXPECT_EQ (view.modMatrix.getRows()[0]->targetLabel.getText(), "Resolution");

    mouse.dragAlong (from, to, 6);
    EXPECT_EQ (view.modMatrix.getRows().size(), 2u) << "the same drop twice makes two links";
}

TEST_F (AdvancedViewFixture, DraggingAcrossTheTabsOpensEachCrossedEditorAndDropsNothingThere)
{
    MouseSynth mouse (view);
    const auto from = tabCentre (2);
    // One press is held across four tabs. Each crossing switches the editor, so a source can be
    // carried to a field that was not on show when the drag began.
    mouse.down (from);
    for (int k : { 3, 4, 5, 6 })
    {
        mouse.drag (tabCentre (k));
        EXPECT_EQ (panel().getSelectedIndex(), k);
    }
    mouse.up (tabCentre (6));
    EXPECT_TRUE (processor.parameters.getInterLinks().empty());
}

TEST_F (AdvancedViewFixture, ASourceDropsOnAFieldOfTheEditorItOpened)
{
    // A field takes drops only while it is on the screen.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    // Being visible is not enough for the field: the view needs a desktop window before its
    // children count as showing.
    view.addToDesktop (0);
    view.setVisible (true);

    // "lfo1" dragged over the "lfo2" tab, then onto lfo2's "rate" field.
    MouseSynth mouse (view);
    mouse.down (tabCentre (2));
    // This step opens the lfo2 editor; without it the field would be hidden and could not take the
    // drop.
    mouse.drag (tabCentre (3));
    // Index 1 is the rate, by the field order in the table of sources above.
    const auto& rateField = *panel().getEditors()[3]->getSliders()[1];
    mouse.drag (centreOf (rateField));
    mouse.up (centreOf (rateField));

    const auto links = processor.parameters.getInterLinkCopies();
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].destination, processor.parameters.lfo2Rate);
    view.removeFromDesktop();
}

TEST_F (AdvancedViewFixture, AProfileChangeSetsTheEffectSwitchesAndARefreshWritesNoFlag)
{
    const auto effects = processor.grainEngine.grain.getOptionalFXStructs();
    // Does by hand what an open window arranges: without it the view would not hear of the profile
    // change.
    processor.setModeStateCallback = [this] { view.modeChanged(); };
    // Hidden first, so the switches must follow the profile even when nobody sees them.
    view.setVisible (false);

    applyProfileWithEffects (processor, { 4 });
    // The numbers in the profile are not positions in the view: 4 turns on the third strip, index
    // 2, and leaves the first one off.
    EXPECT_FALSE (view.optionalFXViews[0]->onOffToggle.getToggleState());
    EXPECT_TRUE (view.optionalFXViews[2]->onOffToggle.getToggleState()) << "the frequency shifter, while hidden";

    applyProfileWithEffects (processor, {});
    for (size_t i = 0; i < effects.size(); ++i)
    {
        EXPECT_FALSE (view.optionalFXViews[i]->onOffToggle.getToggleState());
        // The engine's own flag is read as well as the switch, so a switch that wrote back a stale
        // state while being refreshed would show here.
        EXPECT_FALSE (effects[i].isOnFlag->load());
    }
    // The lambda captures the fixture, whose view is destroyed before the processor, so the
    // callback is cleared first.
    processor.setModeStateCallback = nullptr;
}

namespace
{
// Holds only the processor, so that each test decides when a window opens and closes over it.
struct EditorWithAdvancedView : ::testing::Test
{
    GranularEffectAudioProcessor processor;
};
} // namespace

TEST_F (EditorWithAdvancedView, TheViewIsBuiltScaledAndHidden)
{
    GranularEffectAudioProcessorEditor editor (processor);
    EXPECT_TRUE (editor.basicView.isVisible());
    EXPECT_FALSE (editor.advancedView.isVisible());
    // The bounds stay in design units; fitting the window is left to the transform, which must
    // scale both views alike.
    EXPECT_EQ (editor.advancedView.getBounds(), juce::Rectangle<int> (0, 0, 3728, 5060));
    EXPECT_EQ (editor.advancedView.getTransform().mat00, editor.basicView.getTransform().mat00);
    // Equality alone would also pass if both scales were zero.
    EXPECT_GT (editor.advancedView.getTransform().mat00, 0.0f);
}

TEST_F (EditorWithAdvancedView, OpeningAndClosingAWindowChangesNoLink)
{
    // Each tuple is source, destination, amount, bipolar and link type. The values lie partly
    // outside the usual range, so a control that clamped or rounded them on opening would alter
    // the profile.
    const struct { const char* what; std::vector<std::tuple<int, int, float, bool, int>> links; } cases[] = {
        { "the profile as it starts", {} },
        { "amounts beyond one and odd types",
          { { 2, 12, 1.5f, false, 2 }, { 3, 1, -1.7f, true, 1 }, { 4, 2, 0.0f, false, 0 }, { 6, 10, 0.03f, true, 5 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The cases share one processor, so links stay from one to the next; a negative result
        // would mean the link was refused.
        for (const auto& [source, destination, amount, bipolar, type] : c.links)
            ASSERT_GE (processor.parameters.addInterLink (source, destination, amount, bipolar, (LinkType) type), 0);

        const auto before = processor.getModeState();
        {
            // The pump lets timers and posted messages run while the window is open. The scope
            // then closes it, and the second pump handles whatever closing left in the queue.
            GranularEffectAudioProcessorEditor editor (processor);
            pumpMessages (100);
        }
        pumpMessages (50);
        // Comparing the whole saved state catches any change to the profile, not only a different
        // number of links.
        EXPECT_EQ (processor.getModeState(), before);
    }
}

TEST_F (EditorWithAdvancedView, ProfileChangesReachTheHiddenViewOnlyWhileAWindowIsOpen)
{
    // Held by pointer so the window can be closed in the middle of the test.
    auto editor = std::make_unique<GranularEffectAudioProcessorEditor> (processor);
    applyProfileWithEffects (processor, { 4 });
    EXPECT_TRUE (editor->advancedView.optionalFXViews[2]->onOffToggle.getToggleState());
    editor.reset();
    // The callback must be empty once the window has gone, or the next profile change would call
    // into a destroyed view.
    EXPECT_FALSE (processor.setModeStateCallback);
}
