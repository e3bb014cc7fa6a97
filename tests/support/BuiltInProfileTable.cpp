/*
 * Holds the expected contents of nine profiles as literal data, with no file read. all() puts the
 * profiles together from its own literals and from the link lists, modulator lists, curve and
 * tooltips of the unnamed namespace, several of which serve more than one profile. Link sources
 * are spelled as modulatorId() knows them, so a caller can turn each into the id used by the
 * modulator lists and curves. Those shared lists are ordinary globals, while the table is built on
 * the first call to all(), so that call must come after this file's globals are initialised, not
 * from another file's static initialiser.
 */
#include "tests/support/BuiltInProfileTable.h"

#include <map>

namespace builtinprofiles
{
int modulatorId (const juce::String& name)
{
    // The ids run from 0 to 25 with no gap and no repeat. A name entered twice would not be
    // reported: the map keeps one entry per key and drops the other.
    static const std::map<juce::String, int> ids {
        { "Time warp", 0 }, { "Unison 1", 1 }, { "LFO 1", 2 }, { "Random 1", 3 }, { "Macro 1", 4 }, { "Macro 2", 5 },
        { "Random 2", 6 }, { "Unison 2", 7 }, { "Unison 3", 8 }, { "Uni List 1", 9 }, { "Random 3", 10 }, { "Random 4", 11 },
        { "Macro 3", 12 }, { "Macro 4", 13 }, { "RBias1", 14 }, { "Sequencer1", 15 }, { "LFO 2", 16 }, { "LFO 3", 17 },
        { "D-LFO 1", 18 }, { "arp", 19 }, { "Sequencer2", 20 }, { "Time Warp Deriv", 21 }, { "iMacro 1", 22 },
        { "iMacro 2", 23 }, { "iMacro 3", 24 }, { "Oct Noise 1", 25 },
    };
    const auto it = ids.find (name);
    // An unknown name gives -1 because 0 is a real id, that of "Time warp". The match is exact,
    // capitals and spaces included, so "Time Warp" gives -1. Link destinations are a separate set
    // of names: "iMacro 1" is modulator 22, but the destination "iMacro1" is not found here.
    return it == ids.end() ? -1 : it->second;
}

const std::vector<int>& shortParameterIds()
{
    // 31 ids in ascending order, with gaps. The ids that the shorter profiles give telling values
    // for (3, 6, 13, 17, 18, 40 and 41) must stay in this list. Ids 61, 62 and 75 are absent, and
    // only profiles with setsEveryInternalParameter true give values for them.
    static const std::vector<int> ids { 3, 4, 6, 7, 13, 14, 15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 28, 29,
                                        31, 32, 33, 34, 35, 38, 39, 40, 41, 45, 46, 84 };
    return ids;
}

namespace
{
// Goes with the six profiles whose setsEveryInternalParameter is true. An id used in shapedCurves
// must be listed here too, as 4, 5, 7, 13, 18, 22, 23 and 24 are, because a shaped curve is an
// exception among the listed ones. A link source need not be listed: "Time warp", id 0, drives a
// link in every profile and is absent.
const std::vector<int> fullModulators { 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 18, 20, 22, 23, 24 };
// A subset of the full list that leaves out the four macros (4, 5, 12 and 13). The profiles that
// use it name no shaped curves, so all seven are expected to be straight lines.
const std::vector<int> shortModulators { 1, 3, 6, 7, 8, 10, 11 };

// Builds 25 points: flat at 0 as far as x 12/32, then nine peaks of height 1 at the odd
// thirty-seconds from 15/32 to 31/32, with a return to 0 after each. Two profiles, HARMO-NICER and
// FAUXCODER, expect it as the curve of modulator 18.
std::vector<std::array<double, 3>> spike()
{
    std::vector<std::array<double, 3>> points;
    // Seven points from x 0 to 0.375, all at height 0. The inner ones do not alter the shape, but
    // they belong to the expected list of points.
    for (int i = 0; i <= 12; i += 2)
        points.push_back ({ i / 32.0, 0.0, 0.0 });
    // Starting at 15 rather than 13 makes the first rise wider than the rest: it spans 3/32, from
    // 0.375 to 0.46875, while each later rise and every fall spans 1/32.
    for (int i = 15; i <= 31; i += 2)
    {
        points.push_back ({ i / 32.0, 1.0, 0.0 });
        // On the last pass i is 31, so this point lands on 32/32, exactly 1.0, the end that
        // isCompleteCurve asks of a curve. Thirty-seconds are exact in a double, so no rounding
        // creeps into x.
        points.push_back ({ (i + 1) / 32.0, 0.0, 0.0 });
    }
    return points;
}

// Shared by FILTER SPAM and FilterVerb2, so an edit here changes what is expected of both. Where
// the fourth value is left out the link is not bipolar, and none of these links multiplies.
// "Random 1" appears twice because one source may drive several destinations, each with its own
// amount.
const std::vector<Link> filterSpamLinks {
    { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "pan", 1.0f, true },
    { "Random 1", "biquad cutoff hz", 0.634f, true }, { "Macro 1", "biquad cutoff hz", 0.618f },
    { "Macro 2", "rand1 amount", 1.0f }, { "Macro 3", "biquad Q", 0.46f }, { "Random 1", "biquad Q", 0.165f, true },
    { "Macro 4", "randBias1 bias", 0.465f }, { "RBias1", "Pitch", 1.0f },
};

// The order matters here: cleanWarp2Links() takes the first six entries by position, so the "Macro
// 4" link must stay last and a new link placed after it would not reach CleanWarp2.
const std::vector<Link> cleanWarpLinks {
    { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "pan", 1.0f, true }, { "LFO 1", "Pitch", 0.066f },
    { "Macro 1", "lfo1 amount", 0.89f }, { "Macro 2", "lfo1 rate", 1.0f }, { "Macro 3", "feedback time", 1.0f },
    { "Macro 4", "correlation quality", -1.0f },
};

std::vector<Link> cleanWarp2Links()
{
    // Copies entries 0 to 5 and leaves out entry 6, "Macro 4" to "correlation quality". The source
    // list must hold at least six links, or the range would run past its end.
    std::vector<Link> links (cleanWarpLinks.begin(), cleanWarpLinks.begin() + 6);
    // CleanWarp2 gives its fourth macro another target, in step with the name "duck amount" in its
    // macroNames.
    links.push_back ({ "Macro 4", "duck amount", 1.0f, true });
    return links;
}

// All four slots are written out because an array slot left without an initialiser would hold a
// null pointer instead of a string.
const std::array<const char*, 4> noTooltips { "", "", "", "" };
}

// The entries are filled by position, so their braces must follow the field order of Profile:
// swapping two fields of the same type, such as folder and name, would still compile. A mode does
// not identify a profile, since FLANGE WARP and both v2 entries have 0; folder and name together
// do.
const std::vector<Profile>& all()
{
    // Repeated links are part of the data: DEGRADE WARP lists "Unison 1" to "pan" twice, and
    // "Macro 1" to "sample rate reduction" once multiplying at 1.0 and once not at 0.25. A lookup
    // keyed by source and destination alone would lose one of each pair, so compare the links as a
    // list.
    static const std::vector<Profile> profiles {
        { "RELEASE", "FLANGE WARP", 0, { "MODULATION", "PHYSICS", "Grain Size", "Stereo Width" }, { 0, 0, 0, 0 },
          { false, true, false, false },
          { "Vary the pitch and rate of generated grains", "Set the intensity of the time warp graph's effect on pitch",
            "Adjust the size of grains at the point of generation", "Set the spread of parallel grain streams from narrow to wide" },
          {},
          { { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "pan", 1.0f, true }, { "LFO 1", "Pitch", 0.442f, true },
            { "Macro 1", "lfo1 amount", 1.0f }, { "Unison 1", "lfo1 phase", 0.685f, true }, { "Macro 3", "sizeFactor", 1.0f },
            { "Macro 4", "unison amount", 1.0f }, { "Macro 1", "iMacro1", 0.25f }, { "iMacro 1", "lfo1 rate", 0.467f },
            { "Time Warp Deriv", "raw read rate", 1.0f, true }, { "Macro 2", "tw deriv amount", 1.0f },
            { "LFO 2", "Resolution", 0.143f, true }, { "Macro 1", "lfo2 amount", 1.0f } },
          fullModulators,
          { { 4, { { 0, 0, 0 }, { 1, 0.7615, 0.0524 } } }, { 22, { { 0, 0, 0 }, { 1, 1, 0.2266 } } } },
          { { 6, 0.1429f }, { 3, 0.0f }, { 13, 0.0f }, { 17, 0.5825f }, { 18, 0.6725f }, { 40, 0.5f }, { 41, 1.0f },
            { 61, 0.0f }, { 62, 0.0f }, { 75, 0.5f } },
          true },
        { "RELEASE", "CLEAN WARP", 1, { "vibrato amount", "vibrato speed", "feedback time", "CIRCUIT-BEND" }, { 0, 0, 0.125, 0 },
          { false, false, false, false },
          { "Add pitch modulation to the processed material", "Set the rate of the pitch modulation introduced with the Amount control",
            "Set the delay time for the Warp panel feedback control in tempo divisions", "Degrade the correlation algorithm to produce audible artifacts" },
          {},
          cleanWarpLinks,
          fullModulators,
          { { 4, { { 0, 0, 0 }, { 1, 0.7615, 0.0524 } } }, { 22, { { 0, 0, 0 }, { 1, 1, 0.2266 } } } },
          { { 6, 0.0f }, { 3, 0.505f }, { 13, 1.0f }, { 17, 1.0f }, { 18, 0.15f }, { 40, 0.0f }, { 41, 1.0f },
            { 61, 0.0f }, { 62, 0.0f }, { 75, 0.5f } },
          true },
        { "RELEASE", "DEGRADE WARP", 2, { "degrade", "filter cutoff", "Grain Size", "Chaos" }, { 0, 0, 0, 0 },
          { false, false, false, false },
          { "Introduces per-grain sample rate reduction distortion", "Set the frequency where the per-grain lowpass filter starts acting",
            "Adjust the size of grains at the point of generation", "Introduces pitch randomness to the generated grains" },
          { 6, 3 },
          { { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "pan", 1.0f, true }, { "LFO 1", "Pitch", 0.442f, true },
            { "Time Warp Deriv", "raw read rate", 1.0f, true }, { "Time Warp Deriv", "sample rate reduction", 0.25f },
            { "Time warp", "sample rate reduction", 0.903f }, { "Unison 1", "pan", 1.0f, true },
            { "Macro 1", "sample rate reduction", 1.0f, false, true }, { "Unison 2", "sample rate reduction", 1.0f, false, true },
            { "Time warp", "biquad cutoff hz", 0.605f, true }, { "Macro 3", "sizeFactor", 1.0f },
            { "Macro 2", "biquad cutoff hz", 0.455f }, { "Random 2", "Pitch", 0.368f, true }, { "Macro 4", "rand2 amount", 1.0f },
            { "Macro 1", "sample rate reduction", 0.25f } },
          fullModulators,
          { { 4, { { 0, 0, 0 }, { 1, 1, 0.0664 } } }, { 7, { { 0, 0.9642, 0 }, { 0.404, 0.8052, 0 }, { 1, 1, 0 } } },
            { 13, { { 0, 0, 0 }, { 1, 1, 0.1757 } } }, { 22, { { 0, 0, 0 }, { 1, 1, 0.2266 } } } },
          { { 6, 0.4286f }, { 3, 0.0f }, { 13, 0.0f }, { 17, 0.5633f }, { 18, 0.093f }, { 40, 0.75f }, { 41, 1.0f },
            { 61, 0.0f }, { 62, 0.0f }, { 75, 0.5581f } },
          true },
        { "RELEASE", "FILTER SPAM", 4, { "filter cutoff", "filter random", "filter res", "octave random" }, { 0, 0, 0, 0 },
          { false, false, false, false },
          { "Set the base cutoff frequency of the per-grain lowpass filters",
            "Introduce randomness to the cutoff and resonance parameters of the per-grain filters",
            "Set the base resonance of the per-grain lowpass filters", "Increase the chance that grains will be pitch shifted up an octave" },
          { 3 },
          filterSpamLinks,
          shortModulators,
          {},
          { { 6, 1.0f }, { 3, 0.455f }, { 13, 0.0f }, { 17, 0.2f }, { 18, 0.2555f }, { 40, 0.75f }, { 41, 1.0f } },
          false },
        { "RELEASE", "HARMO-NICER", 6, { "Harmonize", "Detune", "Speed", "Reverse" }, { 0.33333333, 0, 0, 0 },
          { false, false, false, false },
          { "Set the level and feedback intensity of the octave and fifth pitch shifting",
            "Offset the pitch of the generated grains from the source signal and add blur",
            "Set the rate of the octave and fifth arpeggiation", "Add swirling motion by reversing the playback direction of the grains" },
          {},
          { { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "pan", 1.0f, true }, { "arp", "Pitch", 1.0f },
            { "iMacro 1", "arp note index", 1.0f }, { "LFO 1", "iMacro1", 1.0f }, { "Macro 1", "lfo1 amount", 1.0f },
            { "Macro 1", "sizeFactor", 1.0f }, { "Macro 2", "pitch movement", 0.25f }, { "Macro 3", "lfo1 rate", 0.379f, true },
            { "iMacro 2", "limiter 1 pregain", 0.25f }, { "Macro 2", "iMacro2", 1.0f }, { "Macro 1", "limiter 1 pregain", 0.025f },
            { "RBias1", "always rev", 1.0f }, { "Macro 4", "randBias1 bias", 1.0f } },
          fullModulators,
          { { 5, { { 0, 0, 0 }, { 1, 1, 0.11 } } }, { 22, { { 0, 0, 0 }, { 0.4986, 0.4804, -0.1181 }, { 1, 1, 0.1853 } } },
            { 23, { { 0, 0, 0 }, { 0.5049, 0.2533, -0.0162 }, { 1, 0.247, -0.0923 } } }, { 24, { { 0, 0, 0 }, { 1, 1, 0.0842 } } },
            { 18, spike() } },
          { { 6, 0.1429f }, { 3, 0.2f }, { 13, 0.0f }, { 17, 1.0f }, { 18, 0.15f }, { 40, 0.0f }, { 41, 1.0f },
            { 61, 1.0f }, { 62, 1.0f }, { 75, 0.4214f } },
          true },
        { "RELEASE", "FAUXCODER", 3, { "Amount", "Squelch", "Cutoff", "Magic" }, { 0, 0, 0, 0 },
          { false, false, false, false },
          { "Set the intensity of the harmonic resonance", "Introduce fast modulation to the resonance for bubbly, zappy sounds",
            "Set the frequency band where the harmonic resonance is most prominent", "Introduce randomness to the modulation set by the Squelch control" },
          { 5 },
          { { "Time warp", "position delay beats", 1.0f }, { "Unison 1", "mb cutoff hz", 0.907f, true }, { "Macro 1", "mb q", 1.0f },
            { "Macro 1", "mb cascades", 0.071f }, { "Macro 2", "mb movment", 0.493f, true }, { "Macro 4", "sizeFactor", 0.671f },
            { "Sequencer1", "Pitch", 0.521f }, { "Sequencer1", "mb cutoff hz", 0.25f }, { "Macro 3", "mb cutoff hz", 1.0f, true },
            { "Macro 4", "grain seq amt", 1.0f }, { "Unison 2", "mb q", 0.279f }, { "Unison 2", "mb cascades", 0.493f },
            { "Macro 1", "unison amount 2", 1.0f }, { "Macro 4", "num voices", -0.821f }, { "Macro 1", "limiter 1 pregain", 0.514f } },
          fullModulators,
          { { 7, { { 0, 0, 0 }, { 0.4063, 0.2016, 1 }, { 0.739, 0.9671, -0.0679 }, { 1, 1, 0 } } }, { 18, spike() } },
          { { 6, 1.0f }, { 3, 0.2f }, { 13, 0.0f }, { 17, 1.0f }, { 18, 0.15f }, { 40, 0.0f }, { 41, 1.0f },
            { 61, 0.0f }, { 62, 1.0f }, { 75, 0.5f } },
          true },
        { "RELEASE", "LO-FIZZLY", 5, { "Degrade", "Dirt", "Radio", "Rate" }, { 0, 0, 0, 0 },
          { false, false, false, false },
          { "Set the intensity of the downsampling effect created by the grain modulation",
            "Introduce per-grain randomness for a messier texture that interacts with the Rate control",
            "Add resonant filtering that removes high end and creates a boxy, cabinet-like effect",
            "Adjust the modulation speed of the Degrade control, ranging from resonant filter motion to FM-like effects" },
          { 6, 3, 4 },
          { { "Time warp", "position delay beats", 1.0f }, { "Macro 1", "sample rate reduction", 0.45f },
            { "Sequencer1", "sample rate reduction", 0.421f }, { "Sequencer1", "biquad cutoff hz", -0.564f },
            { "Macro 1", "grain seq amt", 1.0f }, { "Sequencer2", "always rev", 1.0f }, { "Macro 2", "grain seq2 amt", 1.0f },
            { "Unison 1", "biquad cutoff hz", -0.636f }, { "Macro 3", "num voices", 1.0f }, { "Unison 1", "Pitch", 1.0f, true },
            { "Macro 4", "grain seq length", 0.543f }, { "Macro 4", "grain seq2 length", 0.543f },
            { "Macro 1", "sample rate reduction", 0.35f } },
          fullModulators,
          { { 22, { { 0, 0, 0 }, { 0.3665, 0.393, -0.0509 }, { 1, 0.7757, -0.144 } } } },
          { { 6, 0.0f }, { 3, 0.2f }, { 13, 0.0f }, { 17, 1.0f }, { 18, 1.0f }, { 40, 0.0f }, { 41, 0.8857f },
            { 61, 0.0f }, { 62, 0.0f }, { 75, 0.5643f } },
          true },
        { "v2", "FilterVerb2", 0, { "filter cutoff", "filter random", "filter res", "octave random" }, { 0, 0, 0, 0 },
          { false, false, false, false }, noTooltips, { 3 },
          filterSpamLinks,
          shortModulators,
          {},
          { { 6, 1.0f }, { 3, 0.455f }, { 13, 0.0f }, { 17, 0.2f }, { 18, 0.2555f }, { 40, 0.75f }, { 41, 1.0f } },
          false },
        { "v2", "CleanWarp2", 0, { "vibrato amount", "vibrato speed", "feedback time", "duck amount" }, { 0, 0, 0.125, 0 },
          { false, false, false, false }, noTooltips, {},
          cleanWarp2Links(),
          shortModulators,
          {},
          { { 6, 0.0f }, { 3, 0.505f }, { 13, 1.0f }, { 17, 1.0f }, { 18, 0.15f }, { 40, 0.0f }, { 41, 1.0f } },
          false },
    };
    // The reference stays good until the program's statics are destroyed, and the names in it
    // point to string literals, so a copied Profile keeps valid text.
    return profiles;
}
}
