// FILTER SPAM, FilterVerb2 and CleanWarp2 leave most internal parameters and some curves where
// the profile before put them, so what is heard depends on the order profiles were loaded in. A
// saved state, a preset and an undo step carry the values in force and bring back that sound.
#include <gtest/gtest.h>

#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProcessorRender.h"
#include "tests/support/TestSignals.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The state is JSON text in UTF-8, so the tests can hold it as a string, parse it, edit it and
// hand it back through restore.
juce::String stateTextOf (GranularEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block.toString();
}

void restore (GranularEffectAudioProcessor& processor, const juce::String& text)
{
    // The length is counted in UTF-8 bytes, not characters, and leaves out the terminating zero.
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

// Builds a state that carries no values in force. The parsed var refers to a shared object, so
// removing the property through getDynamicObject changes what is written out again; 15 decimal
// places keep the other numbers from being rounded on the way.
juce::String withoutValuesInForce (const juce::String& text)
{
    auto state = juce::JSON::parse (text);
    state.getDynamicObject()->removeProperty ("mode values");
    return juce::JSON::toString (state, false, 15);
}

// The nine compiled-in profiles as (folder, name).
std::vector<std::pair<juce::String, juce::String>> builtInProfiles()
{
    std::vector<std::pair<juce::String, juce::String>> result;
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            result.emplace_back (folder.name, entry.name);
    return result;
}

// Returns void because ASSERT_EQ needs it. The check on the name keeps a misspelt folder or
// profile from passing as a load.
void loadAsUser (GranularEffectAudioProcessor& processor, const juce::String& folder, const juce::String& name)
{
    processor.modeBrowserModel.findAndLoad (folder, name, false);
    ASSERT_EQ (processor.modeBrowserModel.currentPreset, name);
}

// The value is the stored one from 0 to 1, not decibels. It serves as the probe in these tests
// because FILTER SPAM does not set it, so it shows which profile came before.
float limiterPreGain (GranularEffectAudioProcessor& processor) { return processor.parameters.limiter1PreGainDb->get(); }

// The state a partial profile leaves: FILTER SPAM sets none of the internal values DEGRADE WARP
// set after it.
void loadSpamAfterDegrade (GranularEffectAudioProcessor& processor)
{
    // The order is the point: the other way round, DEGRADE WARP would overwrite the values and
    // nothing would be left over to test.
    loadAsUser (processor, "RELEASE", "DEGRADE WARP");
    loadAsUser (processor, "RELEASE", "FILTER SPAM");
}
} // namespace

TEST (ValuesInForce, EveryOrderedPairOfProfilesReopensInANewInstanceWithTheSameSound)
{
    juce::AudioBuffer<float> noise (2, 9600);
    testsignals::fillNoise (noise, 7u, 0.5f);

    const auto profiles = builtInProfiles();
    // Nine profiles give 81 ordered pairs, each profile after itself included. A profile added or
    // lost fails here instead of silently changing what is covered.
    ASSERT_EQ (profiles.size(), 9u);

    for (const auto& [firstFolder, firstName] : profiles)
        for (const auto& [folder, name] : profiles)
        {
            SCOPED_TRACE ((firstName + " then " + name).toStdString());
            // Both instances are new for each pair, so nothing left by the pair before can reach
            // this one.
            GranularEffectAudioProcessor saved;
            loadAsUser (saved, firstFolder, firstName);
            loadAsUser (saved, folder, name);
            // Taken before anything is rendered, so both instances start their render from the
            // same point and the outputs can be compared sample by sample.
            const auto text = stateTextOf (saved);

            GranularEffectAudioProcessor reopened;
            restore (reopened, text);
            EXPECT_EQ (reopened.capturePresetComparisonState(), saved.capturePresetComparisonState());

            // Long enough for the grains of every profile to sound.
            const auto heard = renderThrough (saved, noise, 48000.0, 256);
            const auto restored = renderThrough (reopened, noise, 48000.0, 256);
            // The tolerance is zero: a value that came back even slightly rounded and changed the
            // sound would fail.
            EXPECT_EQ (testsignals::largestDifference (heard, restored, 0, noise.getNumSamples()), 0.0f);
        }
}

TEST (ValuesInForce, AnUnmodifiedPresetReopenedWithItsProjectIsNotMarkedModified)
{
    const auto pack = VeskUtils::presetsRootFolder().getChildFile ("Pads");
    GranularEffectAudioProcessor saved;
    loadSpamAfterDegrade (saved);
    const auto file = pack.getChildFile ("Spam Pad.tovo");
    ASSERT_TRUE (saved.presetManager->savePresetAs ("Spam Pad", file, true));

    // The preset loaded over other leftovers still sounds as it was saved.
    GranularEffectAudioProcessor loader;
    // HARMO-NICER leaves another limiter pre-gain than the saved sound has, as the undo test below
    // asserts, so a preset that failed to carry its values would show up in the comparison.
    loadAsUser (loader, "RELEASE", "HARMO-NICER");
    ASSERT_TRUE (loader.presetManager->loadPresetFromFile (file));
    EXPECT_EQ (loader.capturePresetComparisonState(), saved.capturePresetComparisonState());
    EXPECT_EQ (loader.getLastPresetName(), "Spam Pad");

    GranularEffectAudioProcessor reopened;
    // The second trip goes through the project state, not the preset file: the name must come back
    // bare and the leftover pre-gain with it.
    restore (reopened, stateTextOf (loader));
    EXPECT_EQ (reopened.getLastPresetName(), "Spam Pad");
    EXPECT_FLOAT_EQ (limiterPreGain (reopened), limiterPreGain (saved));

    pack.deleteRecursively();
}

TEST (ValuesInForce, UndoAndRedoOfAProfileSwitchBringBackTheValuesOnEachSide)
{
    GranularEffectAudioProcessor processor;
    loadSpamAfterDegrade (processor);
    const auto beforeSwitch = processor.capturePresetComparisonState();
    const auto preGainBefore = limiterPreGain (processor);

    loadAsUser (processor, "RELEASE", "HARMO-NICER");
    const auto afterSwitch = processor.capturePresetComparisonState();
    // If both sides had the same pre-gain, the checks after undo would pass without anything
    // having been brought back.
    ASSERT_NE (limiterPreGain (processor), preGainBefore);

    processor.undoManager.undo();
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "FILTER SPAM");
    EXPECT_FLOAT_EQ (limiterPreGain (processor), preGainBefore);
    EXPECT_EQ (processor.capturePresetComparisonState(), beforeSwitch);

    processor.undoManager.redo();
    EXPECT_EQ (processor.capturePresetComparisonState(), afterSwitch);

    // Back to a profile that leaves values unset, from one that sets them all.
    processor.undoManager.undo();
    // The undo before this one goes from HARMO-NICER to FILTER SPAM, this one on to DEGRADE WARP.
    // The redo then loads FILTER SPAM again and must end with the same leftovers as the first
    // time.
    processor.undoManager.undo();
    EXPECT_EQ (processor.modeBrowserModel.currentPreset, "DEGRADE WARP");
    processor.undoManager.redo();
    EXPECT_EQ (processor.capturePresetComparisonState(), beforeSwitch);
}

TEST (ValuesInForce, UndoAndRedoOfARandomisationBringBackTheValuesOnEachSide)
{
    GranularEffectAudioProcessor processor;
    loadSpamAfterDegrade (processor);
    const auto before = processor.capturePresetComparisonState();

    processor.modeBrowserModel.locked = false;
    // A fixed seed makes the std::rand sequence repeat from run to run, but the sequence differs
    // between C libraries, so the profile drawn is checked below and not assumed.
    std::srand (1);
    processor.randomize();
    const auto after = processor.capturePresetComparisonState();
    // A profile that sets the values DEGRADE WARP left, so that going back has to undo them.
    ASSERT_NE (processor.modeBrowserModel.currentPreset, "FILTER SPAM");
    ASSERT_NE (processor.modeBrowserModel.currentPreset, "DEGRADE WARP");

    // One undo must take back the whole randomisation, the change of profile included, and one
    // redo must bring all of it back.
    processor.undoManager.undo();
    EXPECT_EQ (processor.capturePresetComparisonState(), before);
    processor.undoManager.redo();
    EXPECT_EQ (processor.capturePresetComparisonState(), after);
}

TEST (ValuesInForce, AStateWithoutThemLoadsAsBeforeOverWhatTheInstanceHolds)
{
    GranularEffectAudioProcessor saved;
    loadSpamAfterDegrade (saved);
    const auto oldText = withoutValuesInForce (stateTextOf (saved));

    GranularEffectAudioProcessor reopened;
    // Gives the instance leftovers of its own before the restore. With no values in the state, the
    // pre-gain must stay at what LO-FIZZLY put there, not move to what DEGRADE WARP gave the saved
    // instance.
    loadAsUser (reopened, "RELEASE", "LO-FIZZLY");
    const auto leftOver = limiterPreGain (reopened);
    restore (reopened, oldText);

    EXPECT_EQ (reopened.modeBrowserModel.currentPreset, "FILTER SPAM");
    EXPECT_FLOAT_EQ (limiterPreGain (reopened), leftOver);
    // The filter's Q must still match the saved instance: only what neither the profile nor the
    // rest of the state supplies is left over.
    EXPECT_FLOAT_EQ (reopened.parameters.biquadQ->get(), saved.parameters.biquadQ->get());
}

TEST (ValuesInForce, ValuesReadFromAStateAreCheckedOneByOne)
{
    // Only FILTER SPAM is loaded here, with no full profile before it, so the pre-gain stands at
    // 0.5 and a case that must change nothing can expect exactly that.
    GranularEffectAudioProcessor saved;
    loadAsUser (saved, "RELEASE", "FILTER SPAM");
    const auto text = stateTextOf (saved);
    const auto straight = saved.parameters.iMacro1.getState();

    // Each case replaces the values in force with its own JSON and checks the instance that read
    // them. Keys under modeParameters are parameter ids as text; 75 is the limiter pre-gain, so
    // 7.5 there must end as 1.
    const struct
    {
        const char* what;
        const char* values;
        std::function<void (GranularEffectAudioProcessor&)> check;
    } cases[] {
        { "a value above 1 is taken as 1", R"({"modeParameters": {"75": 7.5}})",
          [] (auto& p) { EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 1.0f); } },
        { "a value below 0 is taken as 0", R"({"modeParameters": {"75": -3}})",
          [] (auto& p) { EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 0.0f); } },
        { "a huge number is taken as 1", R"({"modeParameters": {"75": 1e300}})",
          [] (auto& p) { EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 1.0f); } },
        { "text, a list and null are no values", R"({"modeParameters": {"75": "0.9", "76": [0.2], "77": null}})",
          [] (auto& p)
          {
              // Text is not converted to a number: if it were, the pre-gain would read 0.9 here
              // instead of 0.5.
              EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 0.5f);
              EXPECT_EQ (p.parameters.limiter1ThresholdDb->get(), 1.0f);
              EXPECT_EQ (p.parameters.rawReadRateParameter->get(), 0.5f);
          } },
        { "ids of no parameter and keys that are no ids are skipped", R"({"modeParameters": {"999": 0.3, "-75": 0.3, "7x": 0.3, "": 0.3}})",
          [] (auto& p) { EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 0.5f); } },
        { "a host-visible parameter keeps the value under its own key", R"({"modeParameters": {"1": 0.1, "42": 0.1}})",
          [] (auto& p)
          {
              // The 0.1 offered among the values in force must lose to what the state holds for
              // these parameters elsewhere.
              EXPECT_EQ (p.parameters.rateHz->get(), 0.9f);
              EXPECT_EQ (p.parameters.outGainDb->get(), 0.857142866f);
          } },
        { "a curve whose points are not points is skipped", R"({"modeModulators": {"22": {"points": [{"x": "a", "y": 0}, 3]}}})",
          [straight] (auto& p) { EXPECT_EQ (juce::JSON::toString (p.parameters.iMacro1.getState()), juce::JSON::toString (straight)); } },
        { "values that are not an object change nothing", R"([0.1, 0.2])",
          [] (auto& p) { EXPECT_EQ (p.parameters.limiter1PreGainDb->get(), 0.5f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Parsed again for each case, because setProperty changes the parsed object and one case
        // would otherwise build on another.
        auto state = juce::JSON::parse (text);
        // This replaces the whole entry, the profile name inside it included. The cases give no
        // name, and the values are still read, as the clamped ones show; only a name that differs
        // keeps them out, as in the next test.
        state.getDynamicObject()->setProperty ("mode values", juce::JSON::parse (c.values));
        GranularEffectAudioProcessor reopened;
        restore (reopened, juce::JSON::toString (state, false, 15));
        // Bad values must not stop the rest of the state from loading.
        EXPECT_EQ (reopened.modeBrowserModel.currentPreset, "FILTER SPAM");
        c.check (reopened);
    }
}

TEST (ValuesInForce, AStateNamingAnotherProfileBesideThemLeavesThemOutAndItsRepeatsDieAway)
{
    // CLEAN WARP's values in force under HARMO-NICER's links raise the history's pre-gain inside
    // the feedback loop by 10 dB and hold the repeats at one pitch: from Feedback 0.7 they never
    // died away.
    GranularEffectAudioProcessor taken;
    loadAsUser (taken, "RELEASE", "CLEAN WARP");
    auto state = juce::JSON::parse (stateTextOf (taken));
    // Only the outer name changes. The one inside the values in force still says CLEAN WARP, and
    // that disagreement is what must make the restore leave them out.
    state.getDynamicObject()->setProperty ("mode name", "HARMO-NICER");

    GranularEffectAudioProcessor reopened;
    restore (reopened, juce::JSON::toString (state, false, 15));
    ASSERT_EQ (reopened.modeBrowserModel.currentPreset, "HARMO-NICER");
    GranularEffectAudioProcessor harmo;
    loadAsUser (harmo, "RELEASE", "HARMO-NICER");
    // Compared with a plain load of HARMO-NICER, to show that none of CLEAN WARP's amount came
    // through.
    EXPECT_EQ (reopened.parameters.iMacro2Amount->get(), harmo.parameters.iMacro2Amount->get());

    // Set after the restore, which would otherwise overwrite it, and well above the 0.7 from which
    // the repeats used to go on.
    reopened.parameters.feedback->setValueNotifyingHost (0.9f);
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> sound (2, (int) (30.0 * rate));
    // A new AudioBuffer is not zeroed, and the 25 seconds after the drums must be true silence for
    // the decay to be measured.
    sound.clear();
    juce::AudioBuffer<float> drums (2, (int) (5.0 * rate));
    testsignals::fillDrumLoop (drums, rate, 130.0, 0.5f);
    for (int ch = 0; ch < 2; ++ch)
        sound.copyFrom (ch, 0, drums, ch, 0, drums.getNumSamples());

    const auto heard = renderThrough (reopened, sound, rate, 512);
    const int from = (int) (20.0 * rate);
    const float peak = heard.getMagnitude (from, heard.getNumSamples() - from);
    // The limit of -60 dB is a peak of 0.001. The floor of -200 dB gives complete silence a finite
    // level to compare.
    EXPECT_LT (juce::Decibels::gainToDecibels (peak, -200.0f), -60.0f) << "15 to 25 s after the input stopped";
}

TEST (ValuesInForce, AStateKeepsTheValuesTakenUnderTheProfileItNames)
{
    GranularEffectAudioProcessor saved;
    loadSpamAfterDegrade (saved);
    const auto text = stateTextOf (saved);
    // The values carry the name of the profile they were taken under, beside the state's own. Here
    // the two agree, so the restore must apply them, the counterpart of the test above.
    EXPECT_EQ (juce::JSON::parse (text)["mode values"]["mode name"].toString(), "FILTER SPAM");

    GranularEffectAudioProcessor reopened;
    restore (reopened, text);
    EXPECT_FLOAT_EQ (limiterPreGain (reopened), limiterPreGain (saved));
}
