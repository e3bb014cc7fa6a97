/*
 * Follows profiles from JSON text into the processor and back. ModeState::fromText parses a text,
 * setModeState applies it to links, curves, parameters, macros and effect switches, and
 * getModeState writes the current state out again; the results are held to the table in
 * builtinprofiles. A text that is no profile must change nothing, while a profile with some
 * unusable entries applies without them. Several tests load one profile over another on purpose,
 * to show what is replaced and what stays. The last group loads from a second thread, where the
 * model changes at once but callbacks wait for the message loop.
 */
#include <gtest/gtest.h>

#include "core/ModeState.h"
#include "core/ModeUtils.h"
#include "core/ModesConfig.h"
#include "core/PluginProcessor.h"
#include "tests/support/ProfileMacros.h"
#include "tests/support/BuiltInProfileTable.h"
#include "tests/support/TestSignals.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Returns the first entry with exactly this name, or an empty string if there is none.
// setModeState refuses an empty text, so a misspelt name fails the test that uses it.
juce::String builtInText (const juce::String& name)
{
    for (const auto& folder : ModesConfig::folders())
        for (const auto& entry : folder.presets)
            if (entry.name == name)
                return entry.data;
    return {};
}

// A copy of a compiled-in profile object, for building altered texts.
juce::var builtInObject (const juce::String& name)
{
    // A juce::var shares its object by reference count. The deep clone lets a test edit nested
    // parts without touching another holder.
    return juce::JSON::parse (builtInText (name)).clone();
}

// Holds link objects (as a profile writes them) to the expected list.
void expectLinks (const std::vector<juce::var>& links, const std::vector<builtinprofiles::Link>& expected, const Parameters& parameters)
{
    // A fatal assertion leaves only this helper, not the calling test. It guards the indexing
    // below against lists of different length.
    ASSERT_EQ (links.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& link = links[i];
        // The table names destinations while a profile stores ids, so the name is resolved through
        // the live parameters.
        auto* destination = parameters.getMPFByName (expected[i].destination);
        ASSERT_NE (destination, nullptr) << expected[i].destination;
        EXPECT_EQ ((int) link["sourceID"], builtinprofiles::modulatorId (expected[i].source)) << "link " << i;
        EXPECT_EQ ((int) link["destinationID"], destination->id) << "link " << i;
        EXPECT_NEAR ((double) link["amount"], expected[i].amount, 1.0e-6) << "link " << i;
        EXPECT_EQ ((bool) link["isBipolar"], expected[i].bipolar) << "link " << i;
        EXPECT_EQ ((int) link["linkType"], expected[i].multiplies ? 1 : 0) << "link " << i;
    }
}

// Holds a curve state {"points": [...]} to the expected points of one modulator, the straight
// rising line unless the profile shapes it.
void expectCurve (const juce::var& curve, int modulatorId, const builtinprofiles::Profile& profile)
{
    // Each point is x, y, t. These two form the rising line expected of a modulator that the
    // profile does not shape.
    std::vector<std::array<double, 3>> expected { { 0, 0, 0 }, { 1, 1, 0 } };
    for (const auto& shaped : profile.shapedCurves)
        if (shaped.modulatorId == modulatorId)
            expected = shaped.points;

    // getArray gives null when "points" is missing or is no list, so this must be settled before
    // the size is read.
    const auto* points = curve["points"].getArray();
    ASSERT_NE (points, nullptr) << "modulator " << modulatorId;
    ASSERT_EQ ((size_t) points->size(), expected.size()) << "modulator " << modulatorId;
    for (size_t p = 0; p < expected.size(); ++p)
        for (size_t c = 0; c < 3; ++c)
            EXPECT_NEAR ((double) (*points)[(int) p][juce::Identifier (c == 0 ? "x" : c == 1 ? "y" : "t")], expected[p][c], 1.0e-6)
                << "modulator " << modulatorId << " point " << p;
}

// Writes the live links in the form a profile uses, so that expectLinks can judge both the loaded
// model and a parsed text.
std::vector<juce::var> linkStatesOf (const Parameters& parameters)
{
    std::vector<juce::var> states;
    for (const auto* link : parameters.getInterLinks())
        states.push_back (link->getState());
    return states;
}

juce::String textOf (const juce::var& object)
{
    // Two vars holding objects compare by identity, so tests compare this one-line text instead.
    return juce::JSON::toString (object, true);
}

// Everything a profile load may change, in one comparable value.
struct ModelSnapshot
{
    juce::String profileText;
    std::vector<float> values;
    // Defaults and polarities are kept apart because a saved profile text contains neither; a
    // change to them would not show in profileText.
    std::vector<float> macroDefaults;
    std::vector<bool> macroBipolars;

    explicit ModelSnapshot (GranularEffectAudioProcessor& processor)
        : profileText (processor.getModeState())
    {
        for (auto* mpf : processor.parameters.getAllMPFs())
            values.push_back (mpf->get());
        for (auto* macro : profilemacros::macrosOf (processor))
        {
            macroDefaults.push_back (macro->defaultValue);
            macroBipolars.push_back (macro->isBipolar);
        }
    }

    // Values are compared exactly. A refused load must not move anything, and a tolerance could
    // hide a small change.
    bool operator== (const ModelSnapshot& other) const
    {
        return profileText == other.profileText && values == other.values && macroDefaults == other.macroDefaults
               && macroBipolars == other.macroBipolars;
    }
};
}

TEST (ModeUtils, FindsModesByExactNameAndFallsBackToFlangeWarp)
{
    // Case and trailing spaces count, so "harmo-nicer" and "FILTER SPAM " both fall back.
    // FilterVerb2 is a profile without a mode of its own and therefore takes FLANGE_WARP, along
    // with that mode's macro defaults.
    const std::vector<std::pair<juce::String, Mode>> cases {
        { "FLANGE WARP", FLANGE_WARP }, { "CLEAN WARP", CLEAN_WARP }, { "DEGRADE WARP", DEGRADE_WARP },
        { "FAUXCODER", FAUXCODER }, { "FILTER SPAM", FILTER_SPAM }, { "LO-FIZZLY", LO_FIZZLY },
        { "HARMO-NICER", HARMO_NICER }, { "TRADITIONAL", TRADITIONAL }, { "FILTER SPAM V2", FILTER_SPAM_V2 },
        { "harmo-nicer", FLANGE_WARP }, { "FilterVerb2", FLANGE_WARP }, { "CleanWarp2", FLANGE_WARP },
        { "", FLANGE_WARP }, { "FILTER SPAM ", FLANGE_WARP },
    };

    for (const auto& [name, mode] : cases)
        EXPECT_EQ (ModeUtils::findMode (name), mode) << name;
}

TEST (BuiltInProfiles, FoldersListTheNineProfilesInCatalogueOrder)
{
    const auto& folders = ModesConfig::folders();
    ASSERT_EQ (folders.size(), 2u);

    // Folder and entry name are flattened into pairs, so one comparison covers the grouping as
    // well as the order.
    std::vector<std::pair<juce::String, juce::String>> listed;
    for (const auto& folder : folders)
        for (const auto& entry : folder.presets)
        {
            listed.emplace_back (folder.name, entry.name);
            EXPECT_TRUE (ModeState::fromText (entry.data).has_value()) << entry.name;
        }

    std::vector<std::pair<juce::String, juce::String>> expected;
    for (const auto& profile : builtinprofiles::all())
        expected.emplace_back (profile.folder, profile.name);

    // The profile menu lists "v2" last and FILTER SPAM before HARMO-NICER.
    EXPECT_EQ (listed, expected);

    // These two are modes that findMode knows, but they have no embedded profile. The lookup must
    // then give an empty text and not that of another profile.
    EXPECT_TRUE (ModesConfig::embeddedProfileText ("TRADITIONAL").isEmpty());
    EXPECT_TRUE (ModesConfig::embeddedProfileText ("FILTER SPAM V2").isEmpty());
}

TEST (BuiltInProfiles, EachSetsItsLinksCurvesMacrosEffectsAndTellingValues)
{
    // One processor takes all profiles in turn, so each must also overwrite what the one before it
    // left behind.
    GranularEffectAudioProcessor processor;
    // Loading changes the macros in place, so these pointers serve for every profile in the loop.
    const auto macros = profilemacros::macrosOf (processor);

    for (const auto& profile : builtinprofiles::all())
    {
        SCOPED_TRACE (profile.name);
        ASSERT_TRUE (processor.setModeState (profile.name, builtInText (profile.name)));
        EXPECT_EQ ((int) ModeUtils::findMode (profile.name), profile.mode);

        // The first four defaults of the mode belong to the four macros, in the same order as the
        // macros array.
        const auto defaults = processor.modesInit.getDefaultValuesForMode ((Mode) profile.mode);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ (macros[i]->getMyName(), profile.macroNames[i]);
            EXPECT_FLOAT_EQ (macros[i]->getQuantizationInterval(), (float) profile.intervals[i]);
            EXPECT_EQ ((bool) macros[i]->isBipolar, profile.bipolars[i]);
            EXPECT_EQ (macros[i]->eduDescription, profile.tooltips[i]);
            EXPECT_EQ (macros[i]->defaultValue.load(), defaults[i]);
        }

        // Compared as an ordered list: the same effects in another order would fail.
        EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), profile.effectsOn);

        for (const auto& [id, value] : profile.tellingValues)
            EXPECT_NEAR (processor.parameters.getMPFById (id)->get(), value, 1.0e-6) << "parameter " << id;

        EXPECT_EQ (processor.parameters.ngTimeWarpOnOff->get(), 0.0f);

        // Every link the profile names is made, in order, and every listed curve is in place.
        expectLinks (linkStatesOf (processor.parameters), profile.links, processor.parameters);
        // Only curves the profile lists are compared; an unlisted one may still come from an
        // earlier profile in the loop.
        for (int id : profile.modulatorIds)
            expectCurve (processor.parameters.getModulatorById (id)->getState(), id, profile);
    }
}

TEST (BuiltInProfiles, TextsHoldTheirLinksCurvesAndParameterSets)
{
    // No profile is applied here. The processor only supplies the parameters whose names and ids
    // the texts are compared with.
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;

    std::vector<int> everyInternalId;
    for (auto* mpf : parameters.getNonBasicMPFs())
        everyInternalId.push_back (mpf->id);
    // The comparison further down depends on order, and the ids read from a text are expected in
    // ascending order.
    std::sort (everyInternalId.begin(), everyInternalId.end());

    for (const auto& profile : builtinprofiles::all())
    {
        SCOPED_TRACE (profile.name);
        const auto state = ModeState::fromText (builtInText (profile.name));
        ASSERT_TRUE (state.has_value());

        expectLinks (state->interLinks, profile.links, parameters);

        std::vector<int> modulatorIds;
        for (const auto& [id, curve] : state->modeModulators)
        {
            modulatorIds.push_back (id);
            expectCurve (curve, id, profile);
        }
        EXPECT_EQ (modulatorIds, profile.modulatorIds);

        std::vector<int> parameterIds;
        for (const auto& [id, value] : state->modeParameters)
        {
            parameterIds.push_back (id);
            // Profiles store normalised values, so anything outside 0..1 would be changed by
            // clamping on load.
            EXPECT_TRUE (value >= 0.0f && value <= 1.0f) << "parameter " << id;
        }
        // A built-in text sets either every internal parameter or exactly the short list, never
        // some other selection.
        EXPECT_EQ (parameterIds, profile.setsEveryInternalParameter ? everyInternalId : builtinprofiles::shortParameterIds());
    }
}

TEST (ProfileLoading, CleanWarpAfterFlangeWarpSetsTheIntervalAndClearsThePolarity)
{
    GranularEffectAudioProcessor processor;
    const auto macros = profilemacros::macrosOf (processor);

    // Loaded first so that the second macro really is bipolar; otherwise the polarity could be
    // right afterwards without having been cleared.
    ASSERT_TRUE (processor.setModeState ("FLANGE WARP", builtInText ("FLANGE WARP")));
    EXPECT_TRUE (macros[1]->isBipolar);
    EXPECT_EQ (macros[1]->getCurrentText(), "0%"); // 0.5 reads as the centre of a bipolar macro

    ASSERT_TRUE (processor.setModeState ("CLEAN WARP", builtInText ("CLEAN WARP")));
    EXPECT_FALSE (macros[1]->isBipolar);
    EXPECT_EQ (macros[2]->getQuantizationInterval(), 0.125f);
    // The same stored 0.5 now reads as a plain share of the range, not as the distance from the
    // centre.
    EXPECT_EQ (macros[1]->getCurrentText(), "50%");
}

TEST (ProfileLoading, FilterVerb2AfterFauxcoderKeepsWhatItDoesNotList)
{
    GranularEffectAudioProcessor processor;
    ASSERT_TRUE (processor.setModeState ("FAUXCODER", builtInText ("FAUXCODER")));

    // Seven values, ids 63 to 69, that FilterVerb2 does not list. The loop below finds each again
    // at index id - 63.
    std::vector<float> bandPassValues;
    for (int id = 63; id <= 69; ++id)
        bandPassValues.push_back (processor.parameters.getMPFById (id)->get());

    const auto drawnCurve = processor.parameters.drawableLFO1.getState();
    // Twenty-five points cannot be mistaken for the two-point straight line, so a curve that was
    // reset would show.
    ASSERT_EQ (drawnCurve["points"].size(), 25);

    ASSERT_TRUE (processor.setModeState ("FilterVerb2", builtInText ("FilterVerb2")));

    EXPECT_EQ (textOf (processor.parameters.drawableLFO1.getState()), textOf (drawnCurve));
    for (int id = 63; id <= 69; ++id)
        EXPECT_EQ (processor.parameters.getMPFById (id)->get(), bandPassValues[(size_t) (id - 63)]) << id;

    // The moving band-pass goes off, the low-pass on; the macros reset to FLANGE WARP's values.
    EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), std::vector<int> { 3 });
    // FilterVerb2 has no mode of its own, so the defaults come from the fallback mode.
    const auto defaults = processor.modesInit.getDefaultValuesForMode (FLANGE_WARP);
    const auto macros = profilemacros::macrosOf (processor);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (macros[i]->defaultValue.load(), defaults[i]);
}

TEST (ProfileLoading, TextsThatAreNotProfilesChangeNothing)
{
    GranularEffectAudioProcessor processor;
    ASSERT_TRUE (processor.setModeState ("DEGRADE WARP", builtInText ("DEGRADE WARP")));
    int callbacks = 0;
    // Set only after the valid load above, so the count covers nothing but the refused texts.
    processor.setModeStateCallback = [&] { ++callbacks; };

    // The link list is what a profile cannot do without: leaving it out, or giving a string in its
    // place, makes the whole text unusable although everything else in it is valid.
    auto withoutLinks = builtInObject ("CLEAN WARP");
    withoutLinks.getDynamicObject()->removeProperty ("interLinks");
    auto linksNotAList = builtInObject ("CLEAN WARP");
    linksNotAList.getDynamicObject()->setProperty ("interLinks", "none");
    const auto full = builtInText ("CLEAN WARP");

    // Covers empty text, broken JSON, and valid JSON of the wrong shape. The last entry is a real
    // profile cut in half.
    const std::vector<juce::String> texts {
        "", "   ", "not json at all", "[]", "42", "\"FLANGE WARP\"", "null", "{}",
        textOf (withoutLinks), textOf (linksNotAList), full.substring (0, full.length() / 2),
    };

    // The state is that of DEGRADE WARP while the attempts below use CLEAN WARP, so even a partly
    // applied text would differ from it.
    const ModelSnapshot before (processor);
    for (const auto& text : texts)
    {
        EXPECT_FALSE (processor.setModeState ("CLEAN WARP", text)) << text.substring (0, 40);
        EXPECT_TRUE (ModelSnapshot (processor) == before) << text.substring (0, 40);
    }
    EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3 }));
    // A refused load must not tell the interface that a profile has changed.
    EXPECT_EQ (callbacks, 0);
}

TEST (ProfileLoading, MacroListsAreCappedAtFourAndShortListsTakeDefaults)
{
    GranularEffectAudioProcessor processor;
    // Gives the macros tooltips and a bipolar setting beforehand, so that leftovers would show up
    // where the short lists end.
    ASSERT_TRUE (processor.setModeState ("FLANGE WARP", builtInText ("FLANGE WARP")));

    auto profile = builtInObject ("CLEAN WARP");
    auto* object = profile.getDynamicObject();
    object->setProperty ("macroNames", juce::Array<juce::var> { "a", "b", "c", "d", "e", "f" });
    object->setProperty ("macroTooltips", juce::Array<juce::var> { "only one" });
    // Only 0.25 is usable. A string and a negative number both give 0, as does the missing fourth
    // entry, and 0 means no interval.
    object->setProperty ("macroIntervals", juce::Array<juce::var> { 0.25, "wide", -1.0 });
    object->setProperty ("macroBipolars", juce::Array<juce::var> { true });

    ASSERT_TRUE (processor.setModeState ("CLEAN WARP", textOf (profile)));

    const auto macros = profilemacros::macrosOf (processor);
    const std::vector<juce::String> names { "a", "b", "c", "d" };
    const std::vector<juce::String> tooltips { "only one", "", "", "" };
    const std::vector<float> intervals { 0.25f, 0.0f, 0.0f, 0.0f };
    const std::vector<bool> bipolars { true, false, false, false };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (macros[i]->getMyName(), names[i]);
        EXPECT_EQ (macros[i]->eduDescription, tooltips[i]);
        EXPECT_EQ (macros[i]->getQuantizationInterval(), intervals[i]);
        EXPECT_EQ ((bool) macros[i]->isBipolar, bipolars[i]);
    }

    // The fifth and sixth names are gone for good: saving writes four.
    const auto saved = juce::JSON::parse (processor.getModeState());
    EXPECT_EQ (saved["macroNames"].size(), 4);
}

TEST (ProfileLoading, WithoutMacroNamesTheMacroDescriptionsStay)
{
    GranularEffectAudioProcessor processor;
    ASSERT_TRUE (processor.setModeState ("FLANGE WARP", builtInText ("FLANGE WARP")));
    // Taken before the second load, as the reference for the macro defaults that have to survive
    // it.
    const ModelSnapshot flange (processor);

    auto profile = builtInObject ("HARMO-NICER");
    // Only the names are removed. Without them the rest of the macro description is left alone
    // too: intervals, polarity, tooltips and defaults stay those of FLANGE WARP.
    profile.getDynamicObject()->removeProperty ("macroNames");
    ASSERT_TRUE (processor.setModeState ("HARMO-NICER", textOf (profile)));

    const auto macros = profilemacros::macrosOf (processor);
    EXPECT_EQ (macros[0]->getMyName(), "MODULATION");
    EXPECT_EQ (macros[0]->getQuantizationInterval(), 0.0f);
    EXPECT_TRUE (macros[1]->isBipolar);
    EXPECT_EQ (macros[3]->eduDescription, "Set the spread of parallel grain streams from narrow to wide");
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (macros[i]->defaultValue.load(), flange.macroDefaults[i]);
}

TEST (ProfileLoading, UnusableEntriesAreSkippedAndTheRestApplies)
{
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;

    auto profile = builtInObject ("FILTER SPAM");
    auto* object = profile.getDynamicObject();

    // The var that takes this raw pointer below shares ownership by reference count, so there is
    // no delete.
    auto* values = new juce::DynamicObject();
    values->setProperty ("3", 0.75);     // used
    values->setProperty ("17", 1.5);     // out of range: clamped
    values->setProperty ("18", -2.0);    // out of range: clamped
    values->setProperty ("6", "0.5");    // a string is no value
    values->setProperty ("abc", 0.3);    // no id
    values->setProperty ("999", 0.3);    // names no parameter
    values->setProperty ("-7", 0.3);     // no id
    object->setProperty ("modeParameters", juce::var (values));

    juce::Array<juce::var> links;
    // The only complete link: both ids are whole numbers and the amount is a number. Each entry
    // after it breaks one of these rules, which is why the parsed state holds exactly one link.
    links.add (juce::JSON::parse (R"({"sourceID": 4, "destinationID": 17, "amount": 0.5, "isBipolar": false, "linkType": 0})"));
    links.add (juce::JSON::parse (R"({"destinationID": 17, "amount": 0.5})"));                   // no source
    links.add (juce::JSON::parse (R"({"sourceID": "Macro 1", "destinationID": 17})"));            // source is no id
    links.add (juce::JSON::parse (R"({"sourceID": 4, "destinationID": 17.5})"));                  // not an id
    links.add (juce::JSON::parse (R"({"sourceID": 4, "destinationID": 18, "amount": "lots"})"));  // amount no number
    links.add ("a link");
    object->setProperty ("interLinks", links);

    // Just the 4 is expected to survive. Unknown numbers, a string and a fraction are dropped one
    // by one without spoiling the list.
    object->setProperty ("onOptionalAudioProcesses", juce::Array<juce::var> { 4, 99, "6", 2, 5.5 });

    // Curves that cannot be drawn keep the curve there was.
    object->setProperty ("modeModulators", juce::JSON::parse (R"({"3": 5, "6": {"points": [1, 2, 3]},
        "7": {"points": [{"x": "a"}, {}]}, "x": {"points": []}})"));
    // Read before the load, because these three curves must come through it unchanged.
    const auto curvesBefore = textOf (parameters.random1.getState()) + textOf (parameters.random2.getState())
                              + textOf (parameters.unison2.getState());

    // The entry for this parameter is the string "0.5", so the value from before the load has to
    // remain.
    const auto numbersBefore = parameters.numVoices->get();
    const auto text = textOf (profile);
    ASSERT_TRUE (ModeState::fromText (text).has_value());
    EXPECT_EQ (ModeState::fromText (text)->interLinks.size(), 1u);

    ASSERT_TRUE (processor.setModeState ("FILTER SPAM", text));
    // The usable 0.75 arrives as it is, while 1.5 is clamped to 1 and -2 to 0.
    EXPECT_EQ (parameters.sizeFactor->get(), 0.75f);
    EXPECT_EQ (parameters.biquadCutoffHz->get(), 1.0f);
    EXPECT_EQ (parameters.biquadQ->get(), 0.0f);
    EXPECT_EQ (parameters.numVoices->get(), numbersBefore);
    EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), std::vector<int> { 4 });
    // The macro names come from the untouched part of the profile, showing that the bad entries
    // did not stop the rest.
    EXPECT_EQ (parameters.macro1Amount->getMyName(), "filter cutoff");
    EXPECT_EQ (textOf (parameters.random1.getState()) + textOf (parameters.random2.getState())
                   + textOf (parameters.unison2.getState()),
               curvesBefore);
}

TEST (ProfileLoading, EffectListDecidesTheSwitchesAndItsAbsenceKeepsThem)
{
    GranularEffectAudioProcessor processor;
    ASSERT_TRUE (processor.setModeState ("LO-FIZZLY", builtInText ("LO-FIZZLY")));
    EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3, 4 }));

    auto profile = builtInObject ("LO-FIZZLY");
    // A missing list and an empty one mean different things: without the key the switches stay as
    // they are, while an empty list turns all of them off.
    profile.getDynamicObject()->removeProperty ("onOptionalAudioProcesses");
    ASSERT_TRUE (processor.setModeState ("LO-FIZZLY", textOf (profile)));
    EXPECT_EQ (processor.grainEngine.grain.getOnOptionalAudioProcesses(), (std::vector<int> { 6, 3, 4 }));

    profile.getDynamicObject()->setProperty ("onOptionalAudioProcesses", juce::Array<juce::var>());
    ASSERT_TRUE (processor.setModeState ("LO-FIZZLY", textOf (profile)));
    EXPECT_TRUE (processor.grainEngine.grain.getOnOptionalAudioProcesses().empty());
}

TEST (ProfileLoading, DamagedTextsNeverThrow)
{
    // One processor receives all damaged texts, so each also meets whatever state the earlier ones
    // left.
    GranularEffectAudioProcessor processor;
    const auto text = builtInText ("FAUXCODER");

    // Every cut of the text, and the text with bytes overwritten at spread-out places.
    uint32_t seed = 12345;
    // A fixed seed makes every run damage the same places, so a failure can be repeated. Unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which repeat soonest in a
    // generator of this kind.
    auto next = [&seed] { seed = seed * 1664525u + 1013904223u; return seed >> 8; };

    // Cuts fall at every 23rd character, beginning with the empty text.
    for (int cut = 0; cut < text.length(); cut += 23)
        EXPECT_NO_THROW (processor.setModeState ("FAUXCODER", text.substring (0, cut)));

    // Mostly characters with a meaning in JSON, so that a hit often changes the structure and not
    // just a word. A braced list of chars has no terminating zero, so sizeof is the number of
    // entries.
    const char replacements[] = { '"', '{', '}', '[', ']', ',', ':', '-', 'e', '9', ' ', 'x' };
    for (int round = 0; round < 200; ++round)
    {
        // Each round starts from the intact text and changes at most three characters; more damage
        // would mostly end in plain parse errors.
        auto damaged = text;
        for (int hits = 0; hits < 3; ++hits)
        {
            const int at = (int) (next() % (uint32_t) damaged.length());
            damaged = damaged.replaceSection (at, 1, juce::String::charToString (replacements[next() % sizeof (replacements)]));
        }
        // Either result is fine here, since some damage leaves a usable profile.
        EXPECT_NO_THROW (processor.setModeState ("FAUXCODER", damaged));
    }

    // Some damaged texts may have been applied, so the values can differ from the original, but
    // each must still be a finite number.
    for (auto* mpf : processor.parameters.getAllMPFs())
        EXPECT_TRUE (std::isfinite (mpf->get())) << mpf->getMyName();
}

TEST (ProfileState, SavedProfileLoadsBackToTheSameState)
{
    for (const auto& profile : builtinprofiles::all())
    {
        SCOPED_TRACE (profile.name);
        GranularEffectAudioProcessor original;
        ASSERT_TRUE (original.setModeState (profile.name, builtInText (profile.name)));
        const auto saved = original.getModeState();

        const auto object = juce::JSON::parse (saved);
        EXPECT_FALSE (object.hasProperty ("macroBipolars"));
        juce::StringArray keys;
        for (const auto& property : object.getDynamicObject()->getProperties())
            keys.add (property.name.toString());
        // Fixes the order of the keys as well as their names, so a key that is added, dropped or
        // moved fails here.
        EXPECT_EQ (keys.joinIntoString (","),
                   "interLinks,modeModulators,modeParameters,macroNames,macroTooltips,macroIntervals,onOptionalAudioProcesses");

        // A new processor that has seen no other profile, so equal state can only have come from
        // the saved text.
        GranularEffectAudioProcessor copy;
        ASSERT_TRUE (copy.setModeState (profile.name, saved));
        // Saving, loading and saving again must give the same text, character for character.
        EXPECT_EQ (copy.getModeState(), saved);

        // Saved without polarity, a copy shows every macro unipolar.
        for (auto* macro : profilemacros::macrosOf (copy))
            EXPECT_FALSE (macro->isBipolar);
    }
}

TEST (ProfileCallback, RunsAtOnceOnTheMessageThreadAndIsPostedFromAnyOther)
{
    GranularEffectAudioProcessor processor;
    auto* messageManager = juce::MessageManager::getInstance();
    // A plain int is enough because the callback is expected on the message thread only, which is
    // the thread running this test.
    int calls = 0;
    bool allOnMessageThread = true;
    processor.setModeStateCallback = [&]
    {
        ++calls;
        // Combined with the earlier result, so one call on a wrong thread is not hidden by a later
        // correct one.
        allOnMessageThread = allOnMessageThread && messageManager->isThisTheMessageThread();
    };

    ASSERT_TRUE (processor.setModeState ("HARMO-NICER", builtInText ("HARMO-NICER")));
    // The test itself runs on the message thread, so the callback has already run when
    // setModeState returns.
    EXPECT_EQ (calls, 1);

    std::atomic<bool> applied { false };
    // Plays the part of a host that loads a profile from a thread of its own. Joining it first
    // makes sure that the load is complete before anything is examined.
    std::thread host ([&] { applied = processor.setModeState ("FAUXCODER", builtInText ("FAUXCODER")); });
    host.join();

    EXPECT_TRUE (applied);
    EXPECT_EQ (processor.parameters.macro1Amount->getMyName(), "Amount"); // applied on the host's thread
    EXPECT_EQ (calls, 1);                                                 // but the interface not yet told

    // Posted messages are delivered only while the loop runs, so the second call can arrive no
    // earlier than this.
    messageManager->runDispatchLoopUntil (200);
    EXPECT_EQ (calls, 2);
    EXPECT_TRUE (allOnMessageThread);
}

TEST (ProfileCallback, PostedCallbackOfADestroyedProcessorIsDropped)
{
    // Declared outside the block, so a callback that came too late would count up a live variable
    // and be noticed.
    int calls = 0;
    {
        GranularEffectAudioProcessor processor;
        processor.setModeStateCallback = [&] { ++calls; };
        std::thread host ([&] { processor.setModeState ("CLEAN WARP", builtInText ("CLEAN WARP")); });
        // The callback is now posted but cannot run yet; leaving the block destroys the processor
        // while the message is still waiting.
        host.join();
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (calls, 0);
}

TEST (ProfileLoading, ProfileLinksReplaceHandMadeOnesAndAListedTimeWarpGraphIsApplied)
{
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;
    ASSERT_TRUE (processor.setModeState ("CLEAN WARP", builtInText ("CLEAN WARP")));

    // A source dropped on a control by hand.
    ASSERT_GE (parameters.addInterLink (3, parameters.feedbackTime->id, 0.25f, false, LinkType::additive), 0);
    // Falls from 1 to 0, the opposite of the usual rising line, so it is plain whether it was
    // applied.
    const auto graph = juce::JSON::parse (R"({"points": [{"x": 0, "y": 1, "t": 0}, {"x": 1, "y": 0, "t": 0}]})");

    auto profile = builtInObject ("CLEAN WARP");
    auto* curves = profile["modeModulators"].getDynamicObject();
    // Key 0 addresses the time warp. Key 4 below is the first macro, whose curve must outlast the
    // unusable points.
    curves->setProperty ("0", graph);
    curves->setProperty ("4", juce::JSON::parse (R"({"points": "none"})")); // unusable: the curve stays

    const auto macroCurve = parameters.macro1.getState();
    ASSERT_TRUE (processor.setModeState ("CLEAN WARP", textOf (profile)));

    // Entry 1 is CLEAN WARP. The lists must match in length too, so the link made by hand has to
    // be gone.
    expectLinks (linkStatesOf (parameters), builtinprofiles::all()[1].links, parameters);
    // Every listed modulator takes its curve, the time warp too, though no profile text written
    // by this plug-in lists it.
    const auto points = parameters.timeWarp.formula.getPrimaryPoints();
    ASSERT_EQ (points.size(), 2u);
    EXPECT_EQ (points[0].y, 1.0);
    EXPECT_EQ (points[1].y, 0.0);
    // Loading accepts a time warp graph but saving leaves it out, so it does not survive a save
    // and reload.
    EXPECT_FALSE (juce::JSON::parse (processor.getModeState())["modeModulators"].hasProperty ("0"));
    EXPECT_EQ (textOf (parameters.macro1.getState()), textOf (macroCurve));
}

TEST (ProfileCallback, LinkListenersHearOfAProfileAppliedOnAnotherThreadOnTheMessageThread)
{
    GranularEffectAudioProcessor processor;
    auto* messageManager = juce::MessageManager::getInstance();
    int calls = 0;
    bool allOnMessageThread = true;
    // Registered by address, so it needs a name and must stay alive until it is removed at the end
    // of the test.
    std::function<void()> onLinksChanged = [&]
    {
        ++calls;
        allOnMessageThread = allOnMessageThread && messageManager->isThisTheMessageThread();
    };
    processor.parameters.addModMatrixChangeCallback (&onLinksChanged);

    std::thread host ([&] { processor.setModeState ("LO-FIZZLY", builtInText ("LO-FIZZLY")); });
    host.join();
    // The links are already replaced at this point, but their listeners have heard nothing because
    // the message loop has not run.
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (processor.parameters.getInterLinks().size(), builtinprofiles::all()[6].links.size());

    messageManager->runDispatchLoopUntil (200);
    // At least one call is required and no exact number, since a load may report its link changes
    // more than once.
    EXPECT_GE (calls, 1);
    EXPECT_TRUE (allOnMessageThread);
    processor.parameters.removeModMatrixChangeCallback (&onLinksChanged);
}

TEST (BuiltInProfiles, EveryMacroMovesWhatItIsRoutedTo)
{
    // A macro whose every destination stays put when it turns from 0 to 1 would be a dead knob:
    // the profile's base values must leave its routes room to move.
    GranularEffectAudioProcessor processor;
    auto& parameters = processor.parameters;
    // Ids of the four macros in the order of macrosOf, so index m means the same macro in both
    // arrays.
    const int macroIds[] { 4, 5, 12, 13 };

    for (const auto& profile : builtinprofiles::all())
    {
        SCOPED_TRACE (profile.name);
        ASSERT_TRUE (processor.setModeState (profile.name, builtInText (profile.name)));
        const auto macros = profilemacros::macrosOf (processor);

        for (size_t m = 0; m < 4; ++m)
        {
            // Stays at 0 for a macro without links, so such a macro fails as well.
            float largestMove = 0.0f;
            for (const auto* link : parameters.getInterLinks())
            {
                if (link->source->id != macroIds[m])
                    continue;

                auto* destination = link->destination;
                // Turns the macro, reads the destination once so that its modulated value is
                // stored, and returns that stored value.
                const auto modulatedAt = [&] (float macroValue)
                {
                    macros[m]->setValueNotifyingHost (macroValue);
                    ModulatorsState state; // stores the normalised modulated value for display
                    destination->getInterModulatedValueScaled (state);
                    return destination->getLastModulatedValue();
                };
                // C++ does not fix which of the two calls runs first. Each sets the macro itself
                // before reading, so the difference is the same either way.
                largestMove = std::max (largestMove, std::abs (modulatedAt (1.0f) - modulatedAt (0.0f)));
            }
            // One destination that moves by more than a twentieth of the normalised range is
            // enough; the other links may stay still.
            EXPECT_GT (largestMove, 0.05f) << "macro " << m + 1 << " (" << profile.macroNames[m] << ")";
        }
    }
}

TEST (ProfileLoading, ProfilesAppliedWhileAudioRunsKeepTheOutputFinite)
{
    GranularEffectAudioProcessor processor;
    // Has to be complete before the audio thread starts calling processBlock.
    processor.prepareToPlay (48000.0, 256);
    // Both flags are shared between the threads and therefore atomic.
    std::atomic<bool> stop { false };
    std::atomic<bool> allFinite { true };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        // The counter seeds the noise, so the input varies from block to block.
        for (uint32_t i = 1; ! stop; ++i)
        {
            testsignals::fillNoise (block, i);
            processor.processBlock (block, midi);
            // The flag is only ever cleared, so a single bad block is remembered to the end.
            if (! testsignals::allFinite (block))
                allFinite = false;
        }
    });

    // Profiles change from this thread while blocks are processed on the other. The expectation is
    // not fatal on purpose: leaving the test early would destroy a thread that is still joinable,
    // which ends the program.
    for (int round = 0; round < 5; ++round)
        for (const auto& profile : builtinprofiles::all())
            EXPECT_TRUE (processor.setModeState (profile.name, builtInText (profile.name)));

    // The thread uses the processor and both flags by reference, so it must be stopped and joined
    // before they go out of scope and before the result is read.
    stop = true;
    audio.join();
    EXPECT_TRUE (allFinite);
}
