// Profiles are shareable files: their link sets may be large and random. The audio thread must
// stay bounded whatever they carry.
#include <gtest/gtest.h>

#include "core/ModeState.h"
#include "core/ModesConfig.h"
#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "tests/support/RandomLinks.h"
#include "tests/support/TestSignals.h"

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// Swaps only the link list, so whatever a test sees comes from the links and not from the rest of
// the profile. The profile text must be a JSON object.
juce::String profileWithLinks (const juce::String& profileText, const std::vector<juce::var>& links)
{
    auto profile = juce::JSON::parse (profileText);
    juce::Array<juce::var> list;
    for (const auto& link : links)
        list.add (link);
    profile.getDynamicObject()->setProperty ("interLinks", list);
    return juce::JSON::toString (profile, true, 15);
}

// The moment of one grain of one voice, as the voice clocks advance it.
void moveTo (ModulatorsState& state, int step)
{
    // The voices take turns, and the grain number rises by one each time all of them have had a
    // step. Time and beat position grow with the step itself, so no two steps share a moment.
    state.voiceIndex = step % ModulatorsState::maxVoices;
    state.sampleTime = 64.0 * step;
    state.ppqPosition = 0.003 * step;
    state.grainIndex = step / ModulatorsState::maxVoices;
}
} // namespace

// The bound is one solve for each source, at each nesting depth, in each of two polarities. It
// doesn't depend on the number of links, which is why the same figure has to hold for 30 links and
// for the full cap.
TEST (LinkCost, EverySourceIsSolvedOncePerDepthAndPolarityInARead)
{
    // Reads pull their sources, and sources read their own parameters through further links:
    // solved along every path, one read of a thousand random links would not end in hours.
    TimeInfo timeInfo;
    // Built only to count the modulators for the bound.
    Parameters probe { timeInfo };
    const auto bound = (std::uint64_t) (2 * ModulatorsState::maxNestingDepth * (int) probe.modulators.size());

    for (const int n : { 30, 300, Parameters::maxLinks })
    {
        Parameters parameters { timeInfo };
        parameters.clearInterLinks();
        // The link count is also the seed, so a failure can be repeated. Not every random link has
        // to be accepted, but a quarter must be, or the reads would have too little to solve.
        const int made = parameters.addInterLinkBatch (randomLinks (parameters, n, (unsigned) n));
        EXPECT_GT (made, n / 4) << n;

        ModulatorsState state;
        std::uint64_t mostInOneRead = 0;
        for (int step = 0; step < 3 * ModulatorsState::maxVoices; ++step)
        {
            moveTo (state, step);
            for (auto* parameter : parameters.getAllMPFs())
            {
                // sourcesSolved keeps adding up over the life of the state, so the cost of one
                // read is the difference around it.
                const auto before = state.sourcesSolved;
                const float value = parameter->getInterModulatedValueScaled (state);
                EXPECT_TRUE (std::isfinite (value)) << n << " links, " << parameter->getName (40);
                mostInOneRead = std::max (mostInOneRead, state.sourcesSolved - before);
            }
        }
        EXPECT_LE (mostInOneRead, bound) << n << " links";
        // Every level a read goes down must be left again. A depth that stayed up would use up the
        // nesting allowance of later reads.
        EXPECT_EQ (state.nestingDepth, 0) << n;
    }
}

TEST (LinkCost, ReadsGiveWhatSolvingEveryPathGives)
{
    // Random 1, 2 and 4 draw a new number on every solve, so only they may differ once a source
    // reached twice in a read is solved once; every other source must read exactly the same,
    // chains deeper than the nesting bound included.
    const std::vector<int> drawingAnew { 3, 6, 11 };

    for (const int n : { 30, 250, 600 })
    {
        TimeInfo timeInfo;
        Parameters reused { timeInfo }, solvedEveryTime { timeInfo };
        const auto links = randomLinks (reused, n, 1000u + (unsigned) n, drawingAnew);
        for (auto* parameters : { &reused, &solvedEveryTime })
        {
            parameters->clearInterLinks();
            parameters->addInterLinkBatch (links);
        }
        // Reads can be compared by position only if both sides accepted the same links.
        ASSERT_EQ (reused.getInterLinks().size(), solvedEveryTime.getInterLinks().size());

        // Two states, moved alike but never shared, so that neither side can profit from what the
        // other has solved. Only b solves a source again on each path that reaches it.
        ModulatorsState a, b;
        b.reuseSolvedSources = false;
        const auto left = reused.getAllMPFs(), right = solvedEveryTime.getAllMPFs();
        int differing = 0;

        for (int step = 0; step < 2 * ModulatorsState::maxVoices; ++step)
        {
            moveTo (a, step);
            moveTo (b, step);
            // Both sides list their parameters in the same order, so equal positions are the same
            // parameter. The values are compared exactly, as both ways should do the same
            // arithmetic.
            for (size_t i = 0; i < left.size(); ++i)
                if (left[i]->getInterModulatedValueScaled (a) != right[i]->getInterModulatedValueScaled (b))
                    ++differing;
        }

        EXPECT_EQ (differing, 0) << n << " links";
        EXPECT_LE (a.sourcesSolved, b.sourcesSolved) << n << " links";
    }
}

// Two separate draws r and s would leave 0.25 * (r - s) on Pitch. With one draw the two links add
// up to zero, and only rounding separates the result from the static value.
TEST (LinkCost, ASourceReachedTwiceInOneReadGivesOneValue)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    parameters.clearInterLinks();
    // Random 1 onto Pitch twice with opposite amounts: one draw per read cancels out.
    parameters.addInterLinkBatch ({ linkJson (3, 2, 0.25, true, 0), linkJson (3, 2, -0.25, true, 0) });
    parameters.pitch->setValueNotifyingHost (0.5f);

    ModulatorsState state;
    for (int step = 0; step < 20; ++step)
    {
        moveTo (state, step);
        EXPECT_NEAR (parameters.pitch->getInterModulatedValueScaled (state), parameters.pitch->getStaticValueScaled(), 1.0e-5) << step;
    }
}

// The batch stops at the cap and says how many links it made, while a single link too many gets -1
// instead of an id. Removing one link must free its place again.
TEST (LinkCost, NoMoreLinksThanTheCapExist)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    parameters.clearInterLinks();

    // Random 1 onto Pitch closes no loop, so every copy would be made.
    const std::vector<juce::var> copies ((size_t) Parameters::maxLinks + 100, linkJson (3, 2, 0.1, false, 0));
    EXPECT_EQ (parameters.addInterLinkBatch (copies), Parameters::maxLinks);
    EXPECT_EQ (parameters.addInterLink (3, 2, 0.1f, false, LinkType::additive), -1);
    EXPECT_EQ ((int) parameters.getInterLinks().size(), Parameters::maxLinks);

    parameters.removeModulation (parameters.getInterLinks().front()->id);
    EXPECT_GE (parameters.addInterLink (3, 2, 0.1f, false, LinkType::additive), 0);
}

// The reader and the processor have to agree on each profile. One link above the cap refuses the
// whole text instead of cutting the list short.
TEST (LinkCost, ProfilesBeyondTheCapAreRefusedWholeAndTheCurrentOneStays)
{
    GranularEffectAudioProcessor processor;
    const auto& clean = ModesConfig::folders().front().presets.front();
    ASSERT_TRUE (processor.setModeState (clean.name, clean.data));

    struct Case { int links; bool applies; };
    const Case cases[] = { { 30, true }, { 300, true }, { Parameters::maxLinks, true }, { Parameters::maxLinks + 1, false },
                           { 3000, false }, { 10000, false } };

    for (const auto& c : cases)
    {
        // Taken anew for each case: a refused profile must leave the one applied last, not the one
        // the test began with.
        const auto before = processor.getModeState();
        const auto text = profileWithLinks (clean.data, randomLinks (processor.parameters, c.links, (unsigned) c.links));
        EXPECT_EQ (ModeState::fromText (text).has_value(), c.applies) << c.links;
        EXPECT_EQ (processor.setModeState (clean.name, text), c.applies) << c.links;

        if (c.applies)
        {
            EXPECT_NE (processor.getModeState(), before) << c.links;
            // At most, not exactly: random links may be turned down one by one even when the
            // profile as a whole is accepted.
            EXPECT_LE ((int) processor.parameters.getInterLinks().size(), c.links) << c.links;
        }
        else
        {
            EXPECT_EQ (processor.getModeState(), before) << c.links;
        }
    }
}

TEST (LinkCost, TheLargestProfileRendersFiniteAudio)
{
    GranularEffectAudioProcessor processor;
    const auto& clean = ModesConfig::folders().front().presets.front();
    ASSERT_TRUE (processor.setModeState (clean.name, profileWithLinks (clean.data, randomLinks (processor.parameters, Parameters::maxLinks, 5u))));

    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;
    bool finite = true;
    // 48000 / 256 gives 187 whole blocks, a little under one second of sound.
    for (int b = 0; b < 48000 / 256; ++b)
    {
        // A different seed for each block, starting at 1, so the input doesn't repeat.
        // processBlock then writes its output over this noise.
        testsignals::fillNoise (block, (uint32_t) b + 1);
        processor.processBlock (block, midi);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
                finite = finite && std::isfinite (block.getSample (channel, i));
    }
    EXPECT_TRUE (finite);
}

TEST (LinkCost, BatchNumbersBeyondTheIntRangeNameNoLink)
{
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };

    // Changes a single field of a link that is otherwise good, so a refusal can only come from
    // that field.
    const auto withValue = [] (const char* key, const juce::var& value)
    {
        auto link = linkJson (3, 2, 0.5, false, 0);
        link.getDynamicObject()->setProperty (key, value);
        return link;
    };
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();

    struct Case { const char* what; juce::var link; bool made; };
    // A double outside the int range has no defined conversion to int in C++, and 2^40 cut to 32
    // bits would turn into source 0. An amount of 1e300 would not fit in a float. The last three
    // cases show the other side: a whole number stored as a double is fine, and the link type may
    // be left out.
    const Case cases[] = {
        { "source 1e10", withValue ("sourceID", 1.0e10), false },
        { "destination -1e10", withValue ("destinationID", -1.0e10), false },
        { "source 2^40", withValue ("sourceID", (juce::int64) 1 << 40), false },
        { "source not a number", withValue ("sourceID", nan), false },
        { "source a text", withValue ("sourceID", "3"), false },
        { "link type 1e10", withValue ("linkType", 1.0e10), false },
        { "link type -1e300", withValue ("linkType", -1.0e300), false },
        { "link type not a number", withValue ("linkType", nan), false },
        { "amount 1e300", withValue ("amount", 1.0e300), false },
        { "amount infinite", withValue ("amount", -inf), false },
        { "source 3.0", withValue ("sourceID", 3.0), true },
        { "link type 1", withValue ("linkType", 1), true },
        { "no link type", [&] { auto link = linkJson (3, 2, 0.5, false, 0); link.getDynamicObject()->removeProperty ("linkType"); return link; }(), true },
    };

    for (const auto& c : cases)
    {
        // Starts from no links each time, so the count belongs to this case alone.
        parameters.clearInterLinks();
        EXPECT_EQ (parameters.addInterLinkBatch ({ c.link }), c.made ? 1 : 0) << c.what;
    }
}
