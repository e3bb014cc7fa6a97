/*
 * Checks that the preset name a processor reports, its modified mark and its saved host state stay
 * in step with the preset library on disk. A short-lived instance saves "Basic Glitch" into a
 * pack, and instances constructed later load it at start-up if that pack is named "Glitch". The
 * reported name gains a "*" when the sound differs from the loaded preset and loses it when the
 * sound matches again. That comparison runs from a timer, which needs the message loop, or at once
 * through updatePresetDirtyState. All instances share one library folder, so the fixture empties
 * it around each case.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "engine/CurveModulator.h"
#include "engine/Grain.h"
#include "preset_library/FormattedVarFile.h"

#include <algorithm>
#include <functional>
#include <memory>

using plain_preset_manager::presets::PresetInfo;

namespace
{
// The state is UTF-8 JSON without a terminator to rely on, hence the explicit length. Text that
// does not parse gives a void var, whose properties read as empty strings.
juce::var hostStateOf (GranularEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize()));
}

// Fifteen decimal places keep the parameter values intact on their way through text.
void restoreHostState (GranularEffectAudioProcessor& processor, const juce::var& state)
{
    const auto text = juce::JSON::toString (state, false, 15);
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

// Timers and posted calls are delivered on the message thread, so in these tests they fire only
// while this call is dispatching.
void runMessageLoop (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until what the timers and posted calls do has happened: a loaded machine
// may take far longer than one timer tick.
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, int timeoutMilliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    // The condition is tested before anything is dispatched, so one that already holds returns at
    // once. On a timeout the result is false; the callers here ignore it and repeat the check with
    // EXPECT, which then prints the actual value.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        runMessageLoop (10);
    }
    return true;
}

// Normalised values, all whole sixteenths (13/16, 5/16, 7/16): a float holds them exactly, so
// saving and loading cannot round them.
struct Distinctive
{
    float pitch = 0.8125f, scatter = 0.3125f, feedback = 0.4375f;
};

// The start-up preset as a first instance saves it: distinctive values and a profile that is
// not the default one.
juce::File writeStartPreset (const juce::String& packName = "Glitch")
{
    GranularEffectAudioProcessor first;
    const Distinctive values;
    // The profile is loaded before the values are set, so that whatever it brings along cannot
    // overwrite them.
    first.modeBrowserModel.findAndLoad ("RELEASE", "FILTER SPAM", false);
    first.parameters.pitch->setValueNotifyingHost (values.pitch);
    first.parameters.positionRandomMs->setValueNotifyingHost (values.scatter);
    first.parameters.feedback->setValueNotifyingHost (values.feedback);

    const auto file = VeskUtils::presetsRootFolder().getChildFile (packName).getChildFile ("Basic Glitch.tovo");
    EXPECT_TRUE (first.presetManager->savePresetAs ("Basic Glitch", file, true));
    return file;
}

class ProcessorPresetLibrary : public ::testing::Test
{
protected:
    // Each case starts from a data folder with no library, whatever a test run before it in the
    // same process left there (an empty "packs" folder would fail the start-up checks).
    void SetUp() override { removeLibrary(); }
    void TearDown() override { removeLibrary(); }

    static void removeLibrary()
    {
        VeskUtils::presetsRootFolder().deleteRecursively();
        // Reached through the misc root rather than the presets root, so it is deleted by name.
        VeskUtils::miscRootFolder().getChildFile ("preset_metadata.xml").deleteFile();
    }
};
}

TEST_F (ProcessorPresetLibrary, ANewInstanceStartsOnTheStartPresetOfTheGlitchPack)
{
    const auto file = writeStartPreset();
    const Distinctive values;

    // Nothing is loaded explicitly here: the constructor alone has to find the pack and the
    // preset.
    GranularEffectAudioProcessor second;
    EXPECT_FLOAT_EQ (second.parameters.pitch->get(), values.pitch);
    EXPECT_FLOAT_EQ (second.parameters.positionRandomMs->get(), values.scatter);
    EXPECT_FLOAT_EQ (second.parameters.feedback->get(), values.feedback);
    EXPECT_EQ (second.modeBrowserModel.currentPreset, "FILTER SPAM");
    EXPECT_EQ (second.getLastPresetName(), "Basic Glitch");

    const auto* current = second.presetManager->getCurrentPreset();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->file, file);
    // Loading at start-up sets many parameters, and none of that may count as an edit.
    EXPECT_FALSE (second.presetManager->isDirty());

    const auto editor = hostStateOf (second)["editorState"];
    EXPECT_EQ (editor["presetName"].toString(), "Basic Glitch");
    EXPECT_EQ (editor["presetId"].toString(), current->presetId);
    EXPECT_EQ (editor["presetId"].toString().length(), 32);
    EXPECT_EQ (editor["presetFile"].toString(), file.getFullPathName());
    EXPECT_TRUE (editor["cleanPresetState"].toString().isNotEmpty());
}

TEST_F (ProcessorPresetLibrary, AfterTheCurrentPresetIsDeletedNoPresetIsNamedAndTheSoundStays)
{
    const auto file = writeStartPreset();
    GranularEffectAudioProcessor processor;
    ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch");
    const Distinctive values;

    // Deleted directly on disk, behind the manager's back; the reload is what makes it notice that
    // its current preset is gone.
    ASSERT_TRUE (file.deleteFile());
    processor.presetManager->reloadDatabase();

    EXPECT_EQ (processor.presetManager->getCurrentPreset(), nullptr);
    EXPECT_EQ (processor.getLastPresetName(), "");
    EXPECT_EQ (hostStateOf (processor)["editorState"]["presetFile"].toString(), "");
    EXPECT_FLOAT_EQ (processor.parameters.pitch->get(), values.pitch) << "nothing else is loaded";
}

TEST_F (ProcessorPresetLibrary, AfterItsPackIsRenamedTheStateNamesTheCurrentPresetWhereItIsNow)
{
    const auto file = writeStartPreset();
    GranularEffectAudioProcessor processor;
    const auto* current = processor.presetManager->getCurrentPreset();
    ASSERT_NE (current, nullptr);
    // Taken as a copy, so that it stays valid whatever the renaming does to the manager's list.
    const auto pack = processor.presetManager->getPacks()[(size_t) current->packIndex];
    ASSERT_TRUE (processor.presetManager->renamePack (pack, "Renamed"));

    // The path is read after the renaming: ".../Glitch/Basic Glitch.tovo" must have become
    // ".../Renamed/Basic Glitch.tovo", without the preset being loaded again.
    const juce::File stored (hostStateOf (processor)["editorState"]["presetFile"].toString());
    EXPECT_EQ (stored, file.getParentDirectory().getSiblingFile ("Renamed").getChildFile (file.getFileName()));
    EXPECT_TRUE (stored.existsAsFile());
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
}

TEST_F (ProcessorPresetLibrary, WithoutTheGlitchPackAnInstanceStartsFromTheDefaults)
{
    GranularEffectAudioProcessor reference;
    // Taken while the library is still empty, so this is the state of an instance that found no
    // preset at all.
    const auto defaults = hostStateOf (reference);

    // The preset exists, but not in a pack of that exact name.
    writeStartPreset ("glitch");
    GranularEffectAudioProcessor fresh;
    EXPECT_EQ (fresh.getLastPresetName(), "");
    EXPECT_EQ (fresh.presetManager->getCurrentPreset(), nullptr);
    EXPECT_FLOAT_EQ (fresh.parameters.pitch->get(), reference.parameters.pitch->get());
    // Compares the whole state as text, which covers every saved property and not just the pitch.
    EXPECT_EQ (juce::JSON::toString (hostStateOf (fresh)), juce::JSON::toString (defaults));
    EXPECT_FALSE (juce::File (fresh.packsFolder).exists()) << "no empty \"packs\" pack";
    // With an empty list the loop below would check nothing.
    ASSERT_NE (fresh.presetManager->getPacks().size(), 0u);
    for (const auto& pack : fresh.presetManager->getPacks())
        EXPECT_NE (pack.name, "packs");
}

TEST_F (ProcessorPresetLibrary, AnEditMarksThePresetModifiedWithinATimerTickAndBypassNever)
{
    writeStartPreset();
    GranularEffectAudioProcessor processor;
    ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch");

    // Kept so that the exact value can be put back: the mark must vanish because the sound matches
    // again, not because something was loaded or saved.
    const float pitch = processor.parameters.pitch->get();
    processor.parameters.pitch->setValueNotifyingHost (0.1f);
    runMessageLoopUntil ([&] { return processor.getLastPresetName() == "Basic Glitch*"; });
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch*");
    EXPECT_TRUE (processor.presetManager->isDirty());

    processor.parameters.pitch->setValueNotifyingHost (pitch);
    runMessageLoopUntil ([&] { return processor.getLastPresetName() == "Basic Glitch"; });
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
    EXPECT_FALSE (processor.presetManager->isDirty());

    // Covers switching bypass both on and off. A change that must not happen cannot be waited for
    // with a condition, so each step runs the loop for a fixed 150 ms, longer than a timer tick.
    for (const float bypass : { 1.0f, 0.0f, 1.0f })
    {
        processor.bypassParameter->setValueNotifyingHost (bypass);
        runMessageLoop (150);
        EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
    }
}

TEST_F (ProcessorPresetLibrary, AHostStateSavedWhileModifiedReselectsThePresetWithItsFlag)
{
    const auto file = writeStartPreset();
    juce::var saved;
    {
        GranularEffectAudioProcessor processor;
        processor.parameters.positionRandomMs->setValueNotifyingHost (0.9f);
        // Makes the comparison now instead of waiting for the timer, so that the state saved below
        // already carries the mark.
        processor.updatePresetDirtyState();
        ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch*");
        saved = hostStateOf (processor);
    }

    // Another project's instance, on the same library, restores the project.
    file.getSiblingFile ("Other.tovo").replaceWithText (file.loadFileAsString().replace ("Basic Glitch", "Other"));
    GranularEffectAudioProcessor restored;
    restored.presetManager->reloadDatabase();
    // A new instance starts on "Basic Glitch" by itself. Moving it to another preset first makes
    // the re-selection below a real change.
    ASSERT_TRUE (restored.presetManager->loadPresetFromFile (file.getSiblingFile ("Other.tovo")));
    restoreHostState (restored, saved);
    // The name is back as soon as the state is restored; the manager's selection may follow later,
    // from the message loop.
    EXPECT_EQ (restored.getLastPresetName(), "Basic Glitch*");

    // Until the re-selection has run, the current preset may be null or still the other one, so
    // both are treated as "not yet".
    runMessageLoopUntil ([&] {
        const auto* selected = restored.presetManager->getCurrentPreset();
        return selected != nullptr && selected->file == file;
    });
    const auto* current = restored.presetManager->getCurrentPreset();
    ASSERT_NE (current, nullptr);
    EXPECT_EQ (current->file, file);
    EXPECT_TRUE (restored.presetManager->isDirty());
    EXPECT_EQ (restored.getLastPresetName(), "Basic Glitch*");
    // The preset file holds 0.3125 for this parameter. Still finding 0.9 shows that the file was
    // selected but not loaded over the restored edit.
    EXPECT_NEAR (restored.parameters.positionRandomMs->get(), 0.9f, 1e-6f) << "re-selecting loads nothing";
}

TEST_F (ProcessorPresetLibrary, LoadsThroughTheLibraryFillTheRecordAndRefuseForeignStates)
{
    const auto file = writeStartPreset();
    GranularEffectAudioProcessor processor;
    const auto foreign = file.getSiblingFile ("Foreign.tovo");
    // The outer record names this plugin, but the state inside names another one, and that must be
    // enough to refuse the file.
    foreign.replaceWithText (R"({"name":"Foreign","plugin":"Vortelle","state":{"pluginName":"Other","timeWarp1":{"points":[]}}})");
    processor.presetManager->reloadDatabase();

    // The preset is modified first, so that a refused load which reset the name or the mark would
    // show.
    processor.parameters.pitch->setValueNotifyingHost (0.05f);
    processor.updatePresetDirtyState();
    EXPECT_FALSE (processor.presetManager->loadPresetFromFile (foreign));
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch*") << "a refused load changes nothing";

    ASSERT_TRUE (processor.presetManager->loadPresetFromFile (file));
    EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
    EXPECT_FALSE (processor.presetManager->isDirty());
}

TEST_F (ProcessorPresetLibrary, EveryPartOfTheSoundMarksThePresetModifiedAtTheNextCheckAndUndoingItClearsTheMark)
{
    writeStartPreset();
    GranularEffectAudioProcessor processor;
    ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch");
    auto& p = processor.parameters;

    // Ends up as the last curve modulator that has mode state and is not the time warp, which has
    // its own row below. Any such modulator would do.
    CurveModulator* drawn = nullptr;
    for (auto* modulator : p.modulators)
        if (auto* curve = dynamic_cast<CurveModulator*> (modulator); curve != nullptr && modulator->hasModeState && modulator != &p.timeWarp)
            drawn = curve;
    ASSERT_NE (drawn, nullptr);

    const int linkId = p.addInterLink (p.lfo1.id, p.pitch->id, 0.25f, false, LinkType::additive);
    // A negative id means that the link was not made.
    ASSERT_GE (linkId, 0);
    processor.updatePresetDirtyState();
    ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch*") << "a link made by hand";
    p.removeModulation (linkId);
    processor.updatePresetDirtyState();
    ASSERT_EQ (processor.getLastPresetName(), "Basic Glitch");

    // Each change and its undoing, with what it stands for.
    struct Change
    {
        const char* part;
        // Performs the change when called and hands back a function that reverts it, so each row
        // keeps its own old value.
        std::function<std::function<void()>()> apply; // returns the undoing
    };
    // Two stages: this call only stores the target, and the inner function reads the old value
    // when the row runs. The parameters are captured by reference and belong to the processor,
    // which outlives the table.
    const auto setting = [] (juce::RangedAudioParameter& parameter, float value)
    {
        return [&parameter, value]
        {
            const float before = parameter.getValue();
            parameter.setValueNotifyingHost (value);
            return std::function<void()> ([&parameter, before] { parameter.setValueNotifyingHost (before); });
        };
    };
    const auto editingCurve = [] (Formula& formula)
    {
        return [&formula]
        {
            // The complete old state is kept, because the new points replace the whole curve.
            const auto before = formula.getState();
            formula.setPoints ({ { 0.0, 0.3, 0.0 }, { 0.4, 0.9, 0.2 }, { 1.0, 0.1, 0.0 } });
            return std::function<void()> ([&formula, before] { formula.setState (before); });
        };
    };
    const Change changes[] = {
        { "a host-visible parameter", setting (*p.pitch, 0.1f) },
        { "an internal parameter", setting (*p.getNonBasicMPFs().front(), 0.77f) },
        { "the ping-pong switch", setting (*p.pingPong, p.pingPong->get() ? 0.0f : 1.0f) },
        { "the pitch snap switch", setting (*p.pitchQuant, p.pitchQuant->get() ? 0.0f : 1.0f) },
        { "the time-warp curve", editingCurve (p.timeWarp.formula) },
        { "a drawn modulator's curve", editingCurve (drawn->formula) },
        { "a link's amount, edited in place", [&]
          {
              const auto links = p.getInterLinks();
              EXPECT_FALSE (links.empty()) << "the profile brings links";
              // EXPECT does not leave the function, so an empty list needs its own return, with an
              // undoing that does nothing, before front() is called.
              if (links.empty())
                  return std::function<void()> ([] {});
              // The id and amount are copied out, so the undoing finds the link by id and does not
              // depend on this pointer.
              const int id = links.front()->id;
              const float before = links.front()->amount;
              // Picks the value on the far side, at least 0.4 away: 0.5 becomes 0.9 and 0.6
              // becomes 0.1. The change can never be a no-op.
              p.setInterLinkAmount (id, before > 0.5f ? 0.1f : 0.9f);
              return std::function<void()> ([&p, id, before] { p.setInterLinkAmount (id, before); });
          } },
        { "a macro's name", [&]
          {
              const auto before = p.macro1Amount->getMyName();
              p.macro1.setName ("Elsewhere");
              return std::function<void()> ([&p, before] { p.macro1.setName (before); });
          } },
        { "the per-grain effects that are on", [&]
          {
              auto& grain = processor.grainEngine.grain;
              const auto before = grain.getOnOptionalAudioProcesses();
              // The first effect switched over, the others as they were.
              auto changed = before;
              // The effect is removed if it is on and appended if it is off, so the set differs
              // whatever the preset switched on. The undoing puts back the original list, order
              // included.
              const int first = Grain::optionalOrder.front();
              if (const auto it = std::find (changed.begin(), changed.end(), first); it != changed.end())
                  changed.erase (it);
              else
                  changed.push_back (first);
              grain.setOnOptionalAudioProcesses (changed);
              return std::function<void()> ([&grain, before] { grain.setOnOptionalAudioProcesses (before); });
          } },
        { "the profile's name", [&]
          {
              const auto before = processor.modeBrowserModel.currentPreset;
              // Only the name is overwritten; no profile is loaded, so the mark must come from the
              // name alone.
              processor.modeBrowserModel.currentPreset = "Renamed";
              return std::function<void()> ([&processor, before] { processor.modeBrowserModel.currentPreset = before; });
          } },
    };

    for (const auto& change : changes)
    {
        // All rows fail at the same source lines, so the trace tells which one it was.
        SCOPED_TRACE (change.part);
        const auto undo = change.apply();
        processor.updatePresetDirtyState();
        EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch*");
        EXPECT_TRUE (processor.presetManager->isDirty());

        // Each row has to end clean, so that the next "*" can only come from the next row's own
        // change.
        undo();
        processor.updatePresetDirtyState();
        EXPECT_EQ (processor.getLastPresetName(), "Basic Glitch");
        EXPECT_FALSE (processor.presetManager->isDirty());
    }
}
