/*
 * Checks how the plug-in processor saves its state as JSON text and takes it back, from hosts,
 * presets, profiles and graph shapes. Most tests save a processor, alter the text through the
 * helpers here, restore it into a fresh or changed instance and compare parameters or the whole
 * text saved again. That second text serves as the measure of equality, so it also covers values
 * no test reads one by one. Input that can't be used must leave the former state standing, either
 * for one key or as a whole.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// The block's size bounds the text, so the saved bytes need no terminating zero.
juce::String stateTextOf (GranularEffectAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()), (int) block.getSize());
}

// The byte count leaves out the terminating zero, so the processor sees just the text, as a host
// would hand it back.
void restore (GranularEffectAudioProcessor& processor, const juce::String& text)
{
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
}

juce::var parsed (const juce::String& text) { return juce::JSON::parse (text); }

// Parses a copy, so the caller's text stays as it was. The text must hold a JSON object, since
// getDynamicObject gives null for anything else. An existing key is replaced in place. The 15
// decimals matter to tests that compare saved texts; fewer would round values on the way through.
juce::String withProperty (const juce::String& text, const juce::String& key, const juce::var& value)
{
    auto state = parsed (text);
    state.getDynamicObject()->setProperty (key, value);
    return juce::JSON::toString (state, false, 15);
}

// Same precondition as withProperty: the text must be a JSON object. Removing a key that isn't
// there changes nothing.
juce::String withoutProperty (const juce::String& text, const juce::String& key)
{
    auto state = parsed (text);
    state.getDynamicObject()->removeProperty (key);
    return juce::JSON::toString (state, false, 15);
}

// A ChangeBroadcaster delivers its messages later on the message thread, so count only means
// something after the dispatch loop has run.
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// GoogleTest builds a new fixture for each test, so each one starts with a processor in its
// start-up state.
class HostState : public ::testing::Test
{
protected:
    GranularEffectAudioProcessor processor;
};
}

// The order is compared as well as the set of keys. A renamed, added or moved key fails here,
// which makes this the place to look before changing the saved format.
TEST_F (HostState, WritesItsKeysInOrderAsOneJsonObject)
{
    const auto text = stateTextOf (processor);
    const auto state = parsed (text);
    ASSERT_TRUE (state.isObject());

    juce::StringArray keys;
    for (const auto& property : state.getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    EXPECT_EQ (keys.joinIntoString (","),
               "pluginName,editorState,bypass,1,2,5,12,21,22,43,44,10,9,8,11,30,36,37,42,"
               "pingPong,pitchQuant,timeWarp1,mode folder,mode name,mode values");
    EXPECT_EQ (state["pluginName"].toString(), "Vortelle");
    EXPECT_TRUE (state["timeWarp1"]["points"].isArray());

    juce::StringArray editorKeys;
    for (const auto& property : state["editorState"].getDynamicObject()->getProperties())
        editorKeys.add (property.name.toString());
    EXPECT_EQ (editorKeys.joinIntoString (","), "presetName,presetId,presetFile,cleanPresetState,width,height");
}

TEST_F (HostState, SurvivesARoundTripIntoAFreshInstance)
{
    processor.parameters.pitch->setValueNotifyingHost (0.75f);
    processor.parameters.feedback->setValueNotifyingHost (0.3f);
    processor.parameters.bandsplitHighCutoff->setValueNotifyingHost (0.6f);
    processor.parameters.pingPong->setValueNotifyingHost (1.0f);
    processor.parameters.pitchQuant->setValueNotifyingHost (0.0f);
    processor.bypassParameter->setValueNotifyingHost (1.0f);
    processor.setEditorSize (932, 1265);
    // This graph isn't read back by itself below. Only the comparison of the two whole texts at
    // the end shows that it survived.
    processor.parameters.timeWarp.setState (parsed (R"({"points":[{"x":0,"y":0.25,"t":0},{"x":0.5,"y":0.75,"t":0.5},{"x":1,"y":1,"t":0}]})"));

    const auto saved = stateTextOf (processor);

    GranularEffectAudioProcessor second;
    restore (second, saved);

    EXPECT_FLOAT_EQ (second.parameters.pitch->get(), 0.75f);
    EXPECT_FLOAT_EQ (second.parameters.feedback->get(), 0.3f);
    EXPECT_FLOAT_EQ (second.parameters.bandsplitHighCutoff->get(), 0.6f);
    EXPECT_TRUE (second.parameters.pingPong->get());
    EXPECT_FALSE (second.parameters.pitchQuant->get());
    EXPECT_TRUE (second.bypassParameter->get());
    EXPECT_EQ (second.getEditorSize(), std::make_pair (932, 1265));
    EXPECT_EQ (stateTextOf (second), saved);
}

// Removes keys 36 and 42 but leaves 37 in place with 0.3. Neither cutoff may end up with that 0.3:
// without 36 both fall back to the full range, 0 to 1. The values set on the first processor, 0.4,
// 0.5 and 0.2, must not appear either.
TEST_F (HostState, OlderStatesWithoutBandsplitOrOutGainTakeTheirFallbacks)
{
    processor.parameters.bandsplitLowCutoff->setValueNotifyingHost (0.4f);
    processor.parameters.bandsplitHighCutoff->setValueNotifyingHost (0.5f);
    processor.parameters.outGainDb->setValueNotifyingHost (0.2f);
    auto text = withProperty (stateTextOf (processor), "37", 0.3);
    text = withoutProperty (withoutProperty (text, "36"), "42");

    GranularEffectAudioProcessor second;
    restore (second, text);

    EXPECT_FLOAT_EQ (second.parameters.bandsplitLowCutoff->get(), 0.0f);
    EXPECT_FLOAT_EQ (second.parameters.bandsplitHighCutoff->get(), 1.0f);
    EXPECT_FLOAT_EQ (second.parameters.outGainDb->get(), 0.857142866f);
}

TEST_F (HostState, ValuesThatAreNotNumbersAreIgnoredKeyByKey)
{
    processor.parameters.pitch->setValueNotifyingHost (0.6f);
    processor.parameters.feedback->setValueNotifyingHost (0.4f);
    processor.parameters.rateHz->setValueNotifyingHost (0.2f);
    processor.parameters.pingPong->setValueNotifyingHost (1.0f);
    const auto good = stateTextOf (processor);

    // A raw pointer only until the var in the table below takes it; from then on the reference
    // count owns it.
    auto* emptyObject = new juce::DynamicObject();
    // The refusal goes by type, not by whether a number could be made out: the text "0.3" and a
    // list holding 0.3 are ignored just like "loud". An empty var is written as null.
    const struct { const char* key; juce::var value; } cases[] = {
        { "2", "loud" },
        { "2", "0.3" },
        { "2", juce::var (juce::Array<juce::var> { 0.3 }) },
        { "2", juce::var (emptyObject) },
        { "12", juce::var() },
        { "pingPong", "yes" },
    };

    for (const auto& c : cases)
    {
        GranularEffectAudioProcessor second;
        // Start values that differ from the saved ones tell the two outcomes apart: for pitch, 0.1
        // means the key was skipped and 0.6 that it was applied. pingPong isn't set here, so a
        // skipped key leaves it at its start-up value, off.
        second.parameters.pitch->setValueNotifyingHost (0.1f);
        second.parameters.feedback->setValueNotifyingHost (0.9f);
        second.parameters.rateHz->setValueNotifyingHost (0.7f);
        restore (second, withProperty (good, c.key, c.value));

        // The damaged key keeps what was there; every other key is applied.
        const juce::String key (c.key);
        EXPECT_FLOAT_EQ (second.parameters.pitch->get(), key == "2" ? 0.1f : 0.6f) << c.key;
        EXPECT_FLOAT_EQ (second.parameters.feedback->get(), key == "12" ? 0.9f : 0.4f) << c.key;
        EXPECT_EQ (second.parameters.pingPong->get(), key != "pingPong") << c.key;
        EXPECT_FLOAT_EQ (second.parameters.rateHz->get(), 0.2f) << c.key;
    }
}

TEST_F (HostState, ANumberBeyondTheDoubleRangeReadsAsTheLargestNumberAndTheRestIsApplied)
{
    processor.parameters.pitch->setValueNotifyingHost (0.6f);
    processor.parameters.rateHz->setValueNotifyingHost (0.2f);
    const auto good = stateTextOf (processor);

    // What the largest double gives that value; every other value is applied.
    GranularEffectAudioProcessor largest;
    // A double can't hold numbers like 1e999, so they can't go through withProperty. A marker text
    // is written instead and then swapped, quotes included, for the bare digits.
    restore (largest, withProperty (good, "1", "huge").replace ("\"huge\"", "1.7976931348623157e308"));

    // Three ways past the largest double, about 1.8e308: a plain exponent, an exponent of 2^32
    // that doesn't fit in 32 bits, and a 1 followed by more than 308 zeros with no exponent at
    // all.
    for (const auto* huge : { "1e999", "1e4294967296", "1" "00000000000000000000000000000000000000000000000000"
                              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                              "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000" })
    {
        const auto text = withProperty (good, "1", "huge").replace ("\"huge\"", huge);
        // Replacing a marker that isn't found changes nothing and reports nothing, so make sure
        // the number really is in the text before drawing conclusions from it.
        ASSERT_TRUE (text.contains (juce::String ("\"1\": ") + huge));

        GranularEffectAudioProcessor second;
        // Both differ from the saved values, so an early end of the restore would leave 0.1 or 0.7
        // behind.
        second.parameters.pitch->setValueNotifyingHost (0.1f);
        second.parameters.rateHz->setValueNotifyingHost (0.7f);
        restore (second, text);

        EXPECT_FLOAT_EQ (second.parameters.pitch->get(), 0.6f) << huge;
        EXPECT_FLOAT_EQ (second.parameters.rateHz->get(), largest.parameters.rateHz->get()) << huge;
        EXPECT_EQ (stateTextOf (second), stateTextOf (largest)) << huge;
    }
}

// Some of these texts are valid JSON, such as 42 or the list, but not an object; the last one
// breaks off in the middle of a member. No data at all, as null with size zero, must be harmless
// too.
TEST_F (HostState, DataThatIsNotAJsonObjectChangesNothingAndBroadcastsNothing)
{
    processor.parameters.pitch->setValueNotifyingHost (0.6f);
    const auto before = stateTextOf (processor);

    ChangeCounter counter;
    processor.addChangeListener (&counter);

    for (const char* text : { "", "not json", "[1, 2, 3]", "42", "\"text\"", "{\"1\": " })
        restore (processor, text);
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformationFromString ("{{{");

    // Without this the count would be zero whatever the processor had sent, because change
    // messages wait for the message loop.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (counter.count, 0);
    EXPECT_EQ (stateTextOf (processor), before);
    // The counter dies at the end of this test body while the fixture's processor lives on, so it
    // must be taken off the list first.
    processor.removeChangeListener (&counter);
}

// The record has a width of 800 but a height of 0. Half a size is not applied, so both values stay
// at 700 by 950 while the name and id are taken. The record belongs to the host state only: a
// preset made from the same processor has no editorState.
TEST_F (HostState, EditorRecordRestoresNameCleanStateAndOnlyACompleteSize)
{
    processor.setEditorSize (700, 950);
    auto editor = new juce::DynamicObject();
    // The letters outside ASCII are written as UTF-8 bytes, so the test doesn't depend on the
    // source file's encoding.
    editor->setProperty ("presetName", juce::String::fromUTF8 ("Gl\xc3\xa4nzend \xe2\x80\x94 Nacht"));
    editor->setProperty ("presetId", "id-1");
    editor->setProperty ("presetFile", "/somewhere/Glanz.tovo");
    editor->setProperty ("cleanPresetState", "");
    editor->setProperty ("width", 800);
    editor->setProperty ("height", 0);
    restore (processor, withProperty (stateTextOf (processor), "editorState", juce::var (editor)));

    // An empty clean state with a preset name counts as clean: nothing is marked modified.
    EXPECT_EQ (processor.getLastPresetName(), juce::String::fromUTF8 ("Gl\xc3\xa4nzend \xe2\x80\x94 Nacht"));
    EXPECT_EQ (processor.getEditorSize(), std::make_pair (700, 950));

    const auto state = parsed (stateTextOf (processor));
    EXPECT_EQ (state["editorState"]["presetName"].toString(), juce::String::fromUTF8 ("Gl\xc3\xa4nzend \xe2\x80\x94 Nacht"));
    EXPECT_EQ (state["editorState"]["presetId"].toString(), "id-1");
    EXPECT_FALSE (processor.createPresetState().hasProperty ("editorState"));
    EXPECT_EQ (processor.createPresetState()["pluginName"].toString(), "Vortelle");
}

// The star is brought up to date by updatePresetDirtyState, so each change is followed by a call
// before the name is read.
TEST_F (HostState, ModifiedFlagFollowsTheSoundButNotTheBypass)
{
    auto editor = new juce::DynamicObject();
    editor->setProperty ("presetName", "Loaded");
    restore (processor, withProperty (stateTextOf (processor), "editorState", juce::var (editor)));
    processor.updatePresetDirtyState();
    EXPECT_EQ (processor.getLastPresetName(), "Loaded");

    processor.bypassParameter->setValueNotifyingHost (1.0f);
    processor.updatePresetDirtyState();
    EXPECT_EQ (processor.getLastPresetName(), "Loaded");

    const float pitch = processor.parameters.pitch->get();
    // Picks a value at least 0.4 away from the current one, wherever that is: 0.5 goes to 0.9, 0.6
    // goes to 0.1.
    processor.parameters.pitch->setValueNotifyingHost (pitch > 0.5f ? 0.1f : 0.9f);
    processor.updatePresetDirtyState();
    EXPECT_EQ (processor.getLastPresetName(), "Loaded*");

    // Putting the old value back removes the star. The mark tells whether the sound differs now,
    // not whether it was ever touched.
    processor.parameters.pitch->setValueNotifyingHost (pitch);
    processor.updatePresetDirtyState();
    EXPECT_EQ (processor.getLastPresetName(), "Loaded");
}

// A name that is missing is accepted, while a wrong one is refused under either key. The graph has
// no such leniency: it must be there and its points must be a list.
TEST_F (HostState, PresetLibraryStatesAreRefusedWhenForeignOrWithoutAGraph)
{
    const auto own = processor.createPresetState();
    const auto graph = own["timeWarp1"];

    struct Case { const char* name; std::function<void (juce::DynamicObject&)> edit; bool accepted; };
    const Case cases[] = {
        { "our own state", [] (juce::DynamicObject&) {}, true },
        { "another plug-in's name", [] (juce::DynamicObject& o) { o.setProperty ("pluginName", "Other"); }, false },
        { "another plug-in in the library key", [] (juce::DynamicObject& o) { o.setProperty ("plugin", "Other"); }, false },
        { "no plug-in name at all", [] (juce::DynamicObject& o) { o.removeProperty ("pluginName"); }, true },
        { "no graph", [] (juce::DynamicObject& o) { o.removeProperty ("timeWarp1"); }, false },
        { "graph points not a list", [] (juce::DynamicObject& o) { o.setProperty ("timeWarp1", juce::JSON::parse (R"({"points": {}})")); }, false },
    };

    for (const auto& c : cases)
    {
        // Copying a var only shares the object behind it. Going through text gives each case its
        // own object, so one edit can't leak into the next.
        auto copy = juce::JSON::parse (juce::JSON::toString (own));
        c.edit (*copy.getDynamicObject());
        EXPECT_EQ (processor.restorePresetState (copy), c.accepted) << c.name;
    }

    EXPECT_FALSE (processor.restorePresetState (juce::var ("text")));
    EXPECT_FALSE (processor.restorePresetState (juce::var()));
}

TEST_F (HostState, ProfileInTheStateIsReplayedAndTheMacroMemoryStartsOver)
{
    processor.modeBrowserModel.findAndLoad ("RELEASE", "CLEAN WARP", false);
    // Set after the profile is loaded, so the saved text holds 0.9 together with CLEAN WARP.
    processor.parameters.macro1Amount->setValueNotifyingHost (0.9f);
    const auto saved = stateTextOf (processor);

    GranularEffectAudioProcessor second;
    second.modeBrowserModel.findAndLoad ("RELEASE", "HARMO-NICER", false);
    second.parameters.macro1Amount->setValueNotifyingHost (0.1f);
    // Leaving HARMO-NICER remembers 0.1 for it.
    second.modeBrowserModel.findAndLoad ("RELEASE", "FLANGE WARP", false);
    // The reset checked below proves nothing unless the memory first held something else, so this
    // has to be an ASSERT.
    ASSERT_FLOAT_EQ (second.modesInit.getCurrentModeMacroValues (HARMO_NICER)[0], 0.1f);

    restore (second, saved);

    EXPECT_EQ (second.modeBrowserModel.currentFolder, "RELEASE");
    EXPECT_EQ (second.modeBrowserModel.currentPreset, "CLEAN WARP");
    EXPECT_EQ (second.getCurrentMode(), CLEAN_WARP);
    // The macro values come from the state, not from the memory, and the memory is reset.
    EXPECT_FLOAT_EQ (second.parameters.macro1Amount->get(), 0.9f);
    EXPECT_EQ (second.modesInit.getCurrentModeMacroValues (HARMO_NICER), (std::vector<float> { 0.33f, 0.0f, 0.5f, 0.0f }));
    EXPECT_EQ (second.getModeState(), processor.getModeState());
}

// One text is valid JSON without points, the other no JSON at all, and both leave the graph alone.
// The two-point shape then replaces it.
TEST_F (HostState, ShapeTextsReplaceTheGraphOnlyWhenTheyHoldPoints)
{
    const auto before = processor.getGraphStateAsString();
    processor.setTimeWarpShapeFromString ("{\"something\": 1}");
    processor.setTimeWarpShapeFromString ("not a shape");
    EXPECT_EQ (processor.getGraphStateAsString(), before);

    processor.setTimeWarpShapeFromString (R"({"points":[{"x":0,"y":0,"t":0},{"x":1,"y":0.5,"t":0}]})");
    const auto points = parsed (processor.getGraphStateAsString())["points"];
    ASSERT_EQ (points.size(), 2);
    EXPECT_DOUBLE_EQ ((double) points[1]["y"], 0.5);
}

// Equal text is a strict demand: a graph value of 0.1 squeezed through single precision would come
// back as 0.100000001490116 and show up as a difference.
TEST_F (HostState, SavingARestoredStateWritesTheSameTextAgain)
{
    const auto saveAfterRestore = [] (const juce::String& saved)
    {
        // A new instance for each text, so nothing left over from an earlier draw can make a lost
        // value look restored.
        GranularEffectAudioProcessor second;
        restore (second, saved);
        return stateTextOf (second);
    };

    // The start-up graph, and a randomised one whose points are not single-precision values.
    const auto startUp = stateTextOf (processor);
    EXPECT_EQ (saveAfterRestore (startUp), startUp);

    std::srand (7);
    for (int draw = 0; draw < 5; ++draw)
    {
        processor.parameters.randomize();
        const auto randomised = stateTextOf (processor);
        EXPECT_EQ (saveAfterRestore (randomised), randomised) << "draw " << draw;
    }
}

// A parser that calls itself for each bracket would need a million stack frames here. The brackets
// are tried at each entry point that takes text: host bytes, host string, shape and profile. In
// the first two, a good value for key 2 comes before them, and it must not be applied on its own.
TEST_F (HostState, DeeplyNestedTextsAreRefusedWithoutOverflowingTheStack)
{
    // A damaged or hostile state, preset, profile or shape of a megabyte of brackets.
    const auto brackets = juce::String::repeatedString ("[", 1000000);
    const auto deep = "{\"2\": 0.9, \"timeWarp1\": " + brackets;

    processor.parameters.pitch->setValueNotifyingHost (0.25f);
    const auto before = stateTextOf (processor);
    const auto profileBefore = processor.getModeState();

    restore (processor, deep);
    processor.setStateInformationFromString (deep);
    processor.setTimeWarpShapeFromString ("{\"points\": " + brackets);
    EXPECT_FALSE (processor.setModeState ("FLANGE WARP", "{\"interLinks\": " + brackets));

    EXPECT_EQ (stateTextOf (processor), before);
    EXPECT_EQ (processor.getModeState(), profileBefore);

    // Brackets inside texts are no nesting: a preset name made of them restores as usual.
    auto editor = new juce::DynamicObject();
    // Each repeat is a bracket, a brace, a backslash and a quote. Once escaped in the JSON, the
    // quotes must not be taken for the end of the text, or the 200 brackets would count as
    // nesting.
    editor->setProperty ("presetName", juce::String::repeatedString ("[{\\\"", 100));
    restore (processor, withProperty (before, "editorState", juce::var (editor)));
    EXPECT_EQ (processor.getLastPresetName(), juce::String::repeatedString ("[{\\\"", 100));
}

TEST_F (HostState, CraftedStatesChangeNothingAndBrokenBytesInTextsAreReplaced)
{
    processor.parameters.pitch->setValueNotifyingHost (0.25f);
    const auto before = stateTextOf (processor);

    // Each once crashed the host, read past the host's bytes, or took seconds.
    const auto singleQuoteNesting = "{\"a\":'\"',\"b\":" + juce::String::repeatedString ("[", 50000)
                                  + juce::String::repeatedString ("]", 50000) + "}";
    // Builds an object of 100000 members, k0 to k99999. If each new name were compared with those
    // before it, that would take about five billion comparisons.
    std::string manyMembers = "{";
    for (int i = 0; i < 100000; ++i)
        manyMembers += (i > 0 ? ",\"k" : "\"k") + std::to_string (i) + "\":" + std::to_string (i);
    manyMembers += "}";

    // In the first text a lone double quote stands between single quotes. A depth check that knows
    // only double quotes would pair it with the next one, lose step, and take the 50000 brackets
    // for the inside of a text. The bytes db and f0 announce a longer UTF-8 character that never
    // comes, so a reader that believes them runs past the end.
    const std::vector<std::string> crafted {
        singleQuoteNesting.toStdString(), "\xdb", "{}\xf0", "{\"2\": -x}",
        manyMembers,
    };
    for (const auto& bytes : crafted)
    {
        processor.setStateInformation (bytes.data(), (int) bytes.size());
        // Shows the first 40 bytes only, since some of these texts are very long.
        EXPECT_EQ (stateTextOf (processor), before) << bytes.substr (0, 40);
    }

    // A preset name that is no UTF-8 keeps the rest of the state.
    auto text = withProperty (before, "2", 0.75).toStdString();
    const auto name = text.find ("\"presetName\": \"");
    ASSERT_NE (name, std::string::npos);
    // The searched text is 15 characters long, so this inserts right behind the opening quote of
    // the name. The byte db then stands directly before the closing quote, which must not be
    // swallowed as its second byte. The broken byte comes back as U+FFFD, the bytes ef bf bd.
    text.insert (name + 15, "A\xdb");
    processor.setStateInformation (text.data(), (int) text.size());
    EXPECT_EQ (processor.getLastPresetName(), juce::String::fromUTF8 ("A\xef\xbf\xbd"));
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (*processor.parameters.pitch).getValue(), 0.75f);
}
