/*
 * Checks the undo history of a whole processor: which actions become steps, how many are kept, and
 * what undo and redo bring back. A parameter gesture or graph edit that changes something, a
 * catalogue load, a randomisation or a library preset load adds a step; undo and redo then put the
 * recorded values or states back, or load the entry again, without adding one. The tests run on a
 * fresh processor, which owns the history and the parameters, except the last, which builds the
 * pieces by hand so that the history can be destroyed before what it watches.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "preset_library/PresetManager.h"
#include "tests/support/ProfileMacros.h"

#include <thread>

namespace
{
// One user gesture on a control: press, move to the value, release.
void gesture (juce::AudioProcessorParameter& parameter, float value)
{
    // The begin call has to come before the value is set, because undo goes back to the value held
    // at the press.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

float valueOf (const juce::AudioProcessorParameter& parameter) { return parameter.getValue(); }

// A value the parameter can hold that differs from its current one, even for switches.
float otherValue (const juce::AudioProcessorParameter& parameter) { return parameter.getValue() < 0.5f ? 1.0f : 0.0f; }

juce::String stateTextOf (GranularEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

juce::String curveText (float middleY)
{
    return "{\"points\": [{\"x\": 0, \"y\": 0, \"t\": 0}, {\"x\": 0.5, \"y\": " + juce::String (middleY)
           + ", \"t\": 0}, {\"x\": 1, \"y\": 1, \"t\": 0}]}";
}

class UndoHistory : public ::testing::Test
{
protected:
    // Declared first, because the two references below bind to its members.
    GranularEffectAudioProcessor processor;
    MyUndoManager& history = processor.undoManager;
    Parameters& parameters = processor.parameters;
};
}

TEST_F (UndoHistory, EveryRegisteredParameterUndoesAndRedoesItsOwnGesture)
{
    // The hidden switch is the first parameter of its processor, as "Time Warp Amount" is of the
    // host's: each gesture must still come back on its own parameter.
    std::vector<juce::AudioProcessorParameter*> registered (processor.getParameters().begin(), processor.getParameters().end());
    // The hidden switch is not in the processor's own list, so it is added by hand: eighteen plus
    // one.
    registered.push_back (parameters.stepEditorToggle);
    ASSERT_EQ (registered.size(), 19u);
    // Both have the same index, so a history that looked its parameters up by index would give the
    // switch's step to the host's first parameter.
    ASSERT_EQ (parameters.stepEditorToggle->getParameterIndex(), processor.getParameters()[0]->getParameterIndex());

    for (auto* parameter : registered)
    {
        const float before = parameter->getValue();
        const float after = otherValue (*parameter);
        gesture (*parameter, after);

        history.undo();
        EXPECT_FLOAT_EQ (parameter->getValue(), before) << parameter->getName (64);
        history.redo();
        EXPECT_FLOAT_EQ (parameter->getValue(), after) << parameter->getName (64);
    }

    // Neither "bypass" nor the internal parameters are steps.
    gesture (*processor.bypassParameter, 1.0f);
    auto* internal = parameters.getNonBasicMPFs().front();
    internal->beginGesture();
    internal->endGesture();
    // The nineteen gestures have already filled the history, so the count alone could not show an
    // extra step; the last line of the trace, still the hidden switch at index 0, does.
    EXPECT_EQ (history.getNumSteps(), 14);
    EXPECT_TRUE (history.debug().endsWith ("Parameter Value Change At Index 0\n-->"));
}

TEST_F (UndoHistory, KeepsTheLastFourteenStepsAndUndoesBackToTheOldestKept)
{
    auto& knob = *parameters.feedback;
    for (int i = 1; i <= 16; ++i)
        gesture (knob, (float) i / 20.0f);

    // Sixteen gestures set 1/20 up to 16/20 and the two oldest steps are dropped. The oldest one
    // kept goes from 2/20 to 3/20, so fourteen undos end at 2/20 and not at the initial value.
    EXPECT_EQ (history.getNumSteps(), 14);

    for (int i = 0; i < 14; ++i)
        history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), 2.0f / 20.0f);

    // Nothing older is left.
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), 2.0f / 20.0f);
    // The arrow marks the current position in the trace; right after the heading it means that no
    // step is left to undo.
    EXPECT_TRUE (history.debug().startsWith ("UNDO MANAGER TRACE -----------------------------\n-->"));
}

TEST_F (UndoHistory, ANewStepAfterUndoDropsWhatCouldHaveBeenRedone)
{
    auto& knob = *parameters.wetMix;
    const float initial = valueOf (knob);
    gesture (knob, 0.1f);
    gesture (knob, 0.2f);
    gesture (knob, 0.3f);

    history.undo();
    history.undo();
    // The knob stands at 0.1 with two undone steps ahead of it; this new step takes their place,
    // leaving the first knob step and itself.
    gesture (*parameters.pitch, 0.9f);

    EXPECT_EQ (history.getNumSteps(), 2);
    history.redo();
    EXPECT_FLOAT_EQ (valueOf (knob), 0.1f);
    EXPECT_FLOAT_EQ (valueOf (*parameters.pitch), 0.9f);

    history.undo();
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), initial);
}

TEST_F (UndoHistory, AGestureThatChangesNothingLeavesNoStepSoUndoReachesTheLastChange)
{
    auto& feedback = *parameters.feedback;
    const float before = valueOf (feedback);
    gesture (feedback, 0.8f);

    // What counts is the value at release against the value at press, not whether it moved in
    // between. A leftover step of that kind would make the next undo seem to do nothing.
    const struct { const char* what; juce::AudioProcessorParameter* parameter; std::function<void (juce::AudioProcessorParameter&)> touch; } cases[] = {
        { "a press and release", parameters.positionRandomMs, [] (auto& p) { p.beginChangeGesture(); p.endChangeGesture(); } },
        { "a move away and back", parameters.wetMix, [] (auto& p)
          {
              const float start = p.getValue();
              p.beginChangeGesture();
              p.setValueNotifyingHost (start < 0.5f ? 0.9f : 0.1f);
              p.setValueNotifyingHost (start);
              p.endChangeGesture();
          } },
        { "a switch pressed and released", parameters.pingPong, [] (auto& p) { p.beginChangeGesture(); p.endChangeGesture(); } },
        { "a press and release on another thread", parameters.pitch, [] (auto& p)
          {
              std::thread host ([&p] { p.beginChangeGesture(); p.endChangeGesture(); });
              // Waits for the gesture to end, so the count read next already takes it into
              // account.
              host.join();
          } },
    };
    for (const auto& c : cases)
    {
        c.touch (*c.parameter);
        EXPECT_EQ (history.getNumSteps(), 1) << c.what;
    }

    history.undo();
    EXPECT_FLOAT_EQ (valueOf (feedback), before);
    history.redo();
    EXPECT_FLOAT_EQ (valueOf (feedback), 0.8f);
}

TEST_F (UndoHistory, StepsRecordedAsOneUndoAndRedoTogether)
{
    auto& snap = *parameters.pitchQuant;
    auto& pitch = *parameters.pitch;
    // Set without a gesture, so the start values leave no step and the count of 1 is the recorded
    // pair alone.
    snap.setValueNotifyingHost (0.0f);
    pitch.setValueNotifyingHost (0.50625f);

    history.recordAsOneStep ([&] { gesture (snap, 1.0f); gesture (pitch, 0.5f); });
    // Recording nothing must not leave an empty step behind.
    history.recordAsOneStep ([] {});
    EXPECT_EQ (history.getNumSteps(), 1);

    history.undo();
    EXPECT_FLOAT_EQ (valueOf (snap), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (pitch), 0.50625f);
    history.redo();
    EXPECT_FLOAT_EQ (valueOf (snap), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (pitch), 0.5f);
}

TEST_F (UndoHistory, OverlappingGesturesEachKeepTheirOwnStartValue)
{
    auto& first = *parameters.feedback;
    auto& second = *parameters.wetMix;
    first.setValueNotifyingHost (0.1f);
    second.setValueNotifyingHost (0.2f);

    first.beginChangeGesture();
    // Both are held at once here. With a single start value for the whole history this press would
    // overwrite 0.1, and the first knob would be undone to 0.2.
    second.beginChangeGesture();
    first.setValueNotifyingHost (0.7f);
    second.setValueNotifyingHost (0.8f);
    first.endChangeGesture();
    second.endChangeGesture();

    history.undo();
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (first), 0.1f);
    EXPECT_FLOAT_EQ (valueOf (second), 0.2f);
}

TEST_F (UndoHistory, GesturesEndedOnAnotherThreadBecomeStepsInTheOrderTheyHappened)
{
    auto& knob = *parameters.feedback;
    gesture (knob, 0.1f);

    std::thread automation ([&] { gesture (knob, 0.2f); gesture (knob, 0.3f); });
    // Ends the other thread before the next gesture, which fixes the order of the steps: 0.1, 0.2,
    // 0.3, then the pitch.
    automation.join();

    gesture (*parameters.pitch, 0.9f);
    EXPECT_EQ (history.getNumSteps(), 4);

    // Takes back the pitch. If the other thread's gestures were only picked up after it, the knob
    // would already move here.
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), 0.3f);
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), 0.2f);
    history.undo();
    EXPECT_FLOAT_EQ (valueOf (knob), 0.1f);
}

TEST_F (UndoHistory, GraphGesturesAreStepsOnlyWhenThePointsChanged)
{
    auto& curve = parameters.timeWarp.formula;
    const auto original = processor.getGraphStateAsString();

    // Pressing and releasing without moving leaves the points as they were.
    curve.click (0.5f, 0.5f, false);
    curve.unclicked (0.5f, 0.5f);
    EXPECT_EQ (history.getNumSteps(), 0);

    ASSERT_TRUE (curve.setPointsNotifyingUndoManager ({ { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.9f, 0.0f }, { 1.0f, 1.0f, 0.0f } }));
    const auto edited = processor.getGraphStateAsString();
    ASSERT_NE (edited, original);
    EXPECT_EQ (history.getNumSteps(), 1);

    history.undo();
    EXPECT_EQ (processor.getGraphStateAsString(), original);
    history.redo();
    EXPECT_EQ (processor.getGraphStateAsString(), edited);
    EXPECT_EQ (history.getNumSteps(), 1);
}

TEST_F (UndoHistory, UndoingAProfileLoadRestoresProfileMacrosAndMemoryWithoutANewStep)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    profilemacros::set (processor, { 0.1f, 0.2f, 0.3f, 0.4f });
    const auto cleanWarp = processor.getModeState();
    const auto stepsBefore = history.getNumSteps();

    processor.modeBrowserModel.findAndLoad ("RELEASE", "HARMO-NICER", false);
    profilemacros::set (processor, { 0.6f, 0.6f, 0.6f, 0.6f });
    const auto memoryAfterLoad = processor.modesInit.getRememberedValues();
    // The load is the single new step; setting the macros afterwards adds none.
    ASSERT_EQ (history.getNumSteps(), stepsBefore + 1);

    history.undo();
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "CLEAN WARP");
    EXPECT_EQ (processor.getModeState(), cleanWarp);
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));
    // Going back restores the live macros but leaves the remembered values as the second load left
    // them.
    EXPECT_EQ (processor.modesInit.getRememberedValues(), memoryAfterLoad);
    EXPECT_EQ (history.getNumSteps(), stepsBefore + 1);

    // Redo gives the macros the values the load gave them, not the earlier profile's.
    history.redo();
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "HARMO-NICER");
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.33f, 0.0f, 0.5f, 0.0f }));
    EXPECT_EQ (history.getNumSteps(), stepsBefore + 1);
}

TEST_F (UndoHistory, ReloadingTheSameProfileRecordsTheLiveMacrosForItsUndo)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    profilemacros::set (processor, { 0.1f, 0.2f, 0.3f, 0.4f });
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    // Loading the profile that is already current still stores the macros as they stood just
    // before, so the hand-set values are not lost.
    EXPECT_EQ (processor.modesInit.getCurrentModeMacroValues (CLEAN_WARP), (std::vector<float> { 0.1f, 0.2f, 0.3f, 0.4f }));

    profilemacros::set (processor, { 0.9f, 0.9f, 0.9f, 0.9f });
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    history.undo();
    // The step has to hold the values live at this last load; the remembered 0.1 to 0.4 from the
    // load before would be out of date.
    EXPECT_EQ (profilemacros::values (processor), (std::vector<float> { 0.9f, 0.9f, 0.9f, 0.9f }));
}

TEST_F (UndoHistory, ReplaysAndHostRestoresAreNeverRecorded)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    gesture (*parameters.feedback, 0.4f);
    const auto saved = stateTextOf (processor);
    const auto steps = history.getNumSteps();

    GranularEffectAudioProcessor other;
    other.modeBrowserModel.findAndLoad ("RELEASE", "HARMO-NICER", false);
    const auto otherSteps = other.undoManager.getNumSteps();
    other.setStateInformation (saved.toRawUTF8(), (int) saved.getNumBytesAsUTF8());
    EXPECT_EQ (other.undoManager.getNumSteps(), otherSteps);
    EXPECT_EQ (other.modeBrowserModel.currentPreset, "CLEAN WARP");

    // The true flag marks the load as a replay, and the shape is set straight from text; neither
    // goes into the history.
    processor.modeBrowserModel.findAndLoad ("RELEASE", "HARMO-NICER", true);
    processor.setTimeWarpShapeFromString (curveText (0.2f));
    EXPECT_EQ (history.getNumSteps(), steps);
}

TEST_F (UndoHistory, UndoingAShapeLoadWorksAfterTheShapeFileWasDeleted)
{
    const juce::File shapes (processor.shapesFolder);
    const auto file = shapes.getChildFile ("Mine/Lift.shape");
    ASSERT_TRUE (VeskUtils::writeTextFile (file, curveText (0.8f)));
    processor.shapeBrowserModel.refresh();

    const auto original = processor.getGraphStateAsString();
    processor.shapeBrowserModel.findAndLoad ("Mine", "Lift", false);
    const auto lifted = processor.getGraphStateAsString();
    ASSERT_NE (lifted, original);
    ASSERT_EQ (history.getNumSteps(), 1);

    file.deleteFile();
    processor.shapeBrowserModel.refresh();

    // Undo works from the graph state recorded with the step, so it needs no file.
    history.undo();
    EXPECT_EQ (processor.getGraphStateAsString(), original);
    // The entry is gone from the catalogue, so redo finds nothing to load.
    history.redo();
    EXPECT_EQ (processor.getGraphStateAsString(), original);
    // The step stays in the history even though its redo loaded nothing.
    EXPECT_EQ (history.getNumSteps(), 1);

    shapes.getChildFile ("Mine").deleteRecursively();
}

TEST_F (UndoHistory, ARandomisationIsOneStepThatUndoesToTheWholeStateBefore)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    parameters.positionDelayBeatsAmount->isLocked = false;
    const auto before = processor.getPresetStateAsString();
    const auto steps = history.getNumSteps();

    ASSERT_TRUE (processor.modeBrowserModel.locked);
    processor.randomize();
    const auto after = processor.getPresetStateAsString();

    ASSERT_NE (after, before);
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "CLEAN WARP");
    EXPECT_EQ (history.getNumSteps(), steps + 1);
    EXPECT_TRUE (history.debug().endsWith ("randomizeeeee\n-->"));

    history.undo();
    EXPECT_EQ (processor.getPresetStateAsString(), before);
    // Brings back the recorded result; drawing new random values here would not match the state
    // captured above.
    history.redo();
    EXPECT_EQ (processor.getPresetStateAsString(), after);
}

TEST_F (UndoHistory, AnUnlockedProfileCatalogueJoinsTheRandomisationAsOneStep)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    processor.modeBrowserModel.locked = false;
    const auto before = processor.getPresetStateAsString();
    const auto steps = history.getNumSteps();

    std::srand (3);
    for (int i = 0; i < 4; ++i)
        processor.randomize();

    // A profile loaded by a randomisation must be folded into its step; recorded separately, it
    // would push the count past steps + 4.
    EXPECT_EQ (history.getNumSteps(), steps + 4);
    for (int i = 0; i < 4; ++i)
        history.undo();
    EXPECT_EQ (processor.getPresetStateAsString(), before);
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "CLEAN WARP");
}

TEST_F (UndoHistory, ALibraryPresetLoadUndoesToTheStashedStateAndFlagAndRedoesFromItsFile)
{
    using plain_preset_manager::presets::PresetManager;
    // Only names a unique path in the temporary folder; keeping everything beneath it leaves a
    // real library untouched and lets one call clean up.
    const auto root = juce::File::createTempFile ("library");
    PresetManager::Options options;
    options.pluginName = "Vortelle";
    options.presetsFolder = root.getChildFile ("presets");
    options.settingsFolder = root.getChildFile ("settings");
    options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
    PresetManager library (options, [this] { return processor.createPresetState(); },
                           [this] (const juce::var& state) { return processor.restorePresetState (state); });
    library.initialise();

    const auto file = options.presetsFolder.getChildFile ("User/Bright.tovo");
    parameters.feedback->setValueNotifyingHost (0.8f);
    ASSERT_TRUE (library.savePresetAs ("Bright", file, false));
    const auto brightSound = processor.capturePresetComparisonState();

    parameters.feedback->setValueNotifyingHost (0.2f);
    library.setDirty (true);
    const auto before = stateTextOf (processor);
    const auto steps = history.getNumSteps();

    // What the interface does around a load from the browser.
    history.plainPresetPreLoadStash (before, "User", "Dull", "dull-id", "/nowhere/Dull.tovo", library.isDirty());
    // The state before must be stashed ahead of this call, because the load replaces it. The test
    // writes no file at the stashed path, so undo has to rely on the stashed text alone.
    ASSERT_TRUE (library.loadPresetFromFile (file));
    // Joins the stash and the load into one step. The function passed last puts the stashed state
    // back on undo, and the library is passed so that its changed flag can follow.
    history.plainPresetLoad ("User", "Bright", "bright-id", file.getFullPathName(), &library, [this] (juce::String state)
    {
        processor.setStateInformation (state.toRawUTF8(), (int) state.getNumBytesAsUTF8());
    });
    ASSERT_EQ (history.getNumSteps(), steps + 1);
    ASSERT_FALSE (library.isDirty());
    EXPECT_TRUE (history.debug().endsWith ("Plain Preset Action\n-->"));

    history.undo();
    EXPECT_EQ (stateTextOf (processor), before);
    EXPECT_TRUE (library.isDirty());

    history.redo();
    // Redo loads the file again instead of a stored state, which is why its deletion below leaves
    // redo without effect.
    EXPECT_EQ (processor.capturePresetComparisonState(), brightSound);
    EXPECT_FALSE (library.isDirty());
    EXPECT_EQ (history.getNumSteps(), steps + 1);

    // With its file gone, redo has nothing to load.
    history.undo();
    file.deleteFile();
    history.redo();
    EXPECT_EQ (stateTextOf (processor), before);

    root.deleteRecursively();
}

TEST (UndoHistoryTeardown, LetsGoOfEverythingItWatched)
{
    // Everything watched is declared outside the inner block, so it outlives the history, whose
    // destructor has to detach from all three; a listener left behind would be called after its
    // end.
    TimeInfo timeInfo;
    Parameters parameters (timeInfo);
    TempPresetBrowserModel catalogue ([] (juce::String, juce::String) {}, [] { return juce::String(); }, {}, false);
    tovo::DummyProcessor host;
    auto* knob = new juce::AudioParameterFloat (juce::ParameterID { "knob", 1 }, "knob", 0.0f, 1.0f, 0.5f);
    host.addParameter (knob);

    {
        MyUndoManager history;
        history.addParameter (knob);
        history.addFormula (&parameters.timeWarp.formula);
        history.addPresetBrowser (&catalogue);
    }

    // None of these may reach the destroyed history.
    gesture (*knob, 0.3f);
    parameters.randomizePatternSteppy();
    catalogue.load ("a", "b", "{}", false);

    // A second history can watch the same parameter, and the single gesture gives it exactly one
    // step.
    MyUndoManager fresh;
    fresh.addParameter (knob);
    gesture (*knob, 0.6f);
    EXPECT_EQ (fresh.getNumSteps(), 1);
}
