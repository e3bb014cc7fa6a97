/*
 * Adds, removes and refuses modulation links in a Parameters object, then reads destination
 * parameters to see what the links do to them. A link joins a modulator id to a parameter id, and
 * Parameters gives it a link id of its own. The fixture counts change callbacks, so a test can
 * tell an edit that was announced from one that was refused. The later tests evaluate parameters
 * through a ModulatorsState, which carries the voice, the time and a nesting depth that must be
 * back at 0 after a read.
 */
#include <gtest/gtest.h>

#include "tests/support/LinkJson.h"

#include "core/Parameters.h"

#include <set>

namespace
{
struct ModulationRouting : ::testing::Test
{
    ModulationRouting() { parameters.addModMatrixChangeCallback (&onChange); }
    // The callback is registered by address, and onChange is declared after parameters, so it is
    // destroyed first. Taking it off here, before any member goes, keeps parameters from holding a
    // pointer to a dead function.
    ~ModulationRouting() override { parameters.removeModMatrixChangeCallback (&onChange); }

    static juce::var link (int source, int destination, double amount, bool bipolar, int type)
    {
        return linkJson (source, destination, amount, bipolar, type);
    }

    std::vector<int> linkIds() const
    {
        std::vector<int> ids;
        for (auto* l : parameters.getInterLinks())
            ids.push_back (l->id);
        return ids;
    }

    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    int changes = 0;
    std::function<void()> onChange = [this] { ++changes; };
};
} // namespace

TEST_F (ModulationRouting, TwentySixModulatorsUnderTheirIdsAndTheTwoFixedLinks)
{
    ASSERT_EQ (parameters.modulators.size(), 26u);
    std::set<int> ids;
    for (auto* modulator : parameters.modulators)
        ids.insert (modulator->id);
    // With 26 distinct ids, a lowest of 0 and a highest of 25, the ids fill 0 to 25 without gaps.
    // They do not follow list order: id 18 is the last entry.
    EXPECT_EQ (ids.size(), 26u);
    EXPECT_EQ (*ids.begin(), 0);
    EXPECT_EQ (*ids.rbegin(), 25);
    EXPECT_EQ (parameters.getModulatorById (18)->name, "D-LFO 1");
    EXPECT_EQ (parameters.getModulatorById (21)->name, "Time Warp Deriv");
    EXPECT_EQ (parameters.modulators.front()->name, "Time warp");
    EXPECT_EQ (parameters.modulators.back()->name, "D-LFO 1");

    const auto links = parameters.getInterLinks();
    ASSERT_EQ (links.size(), 2u);
    EXPECT_EQ (links[0]->id, 0);
    EXPECT_EQ (links[0]->source, &parameters.timeWarp);
    EXPECT_EQ (links[0]->destination, parameters.positionDelayBeats);
    EXPECT_EQ (links[0]->amount, 1.0f);
    EXPECT_FALSE (links[0]->isBipolar);
    EXPECT_EQ (links[1]->id, 1);
    EXPECT_EQ (links[1]->source, &parameters.unison1);
    EXPECT_EQ (links[1]->destination, parameters.pan0To1);
    EXPECT_TRUE (links[1]->isBipolar);
    EXPECT_EQ (links[1]->linkType, LinkType::additive);
}

TEST_F (ModulationRouting, UnknownIdsAreRefusedButUseUpTheirLinkId)
{
    // 26 is one past the last modulator id and 85 one past the last parameter id. In the third
    // call both ids exist and the NaN amount alone causes the refusal.
    EXPECT_EQ (parameters.addInterLink (26, 12, 0.25f, false, LinkType::additive), -1);
    EXPECT_EQ (parameters.addInterLink (2, 85, 0.25f, false, LinkType::additive), -1);
    EXPECT_EQ (parameters.addInterLink (2, 12, std::numeric_limits<float>::quiet_NaN(), false, LinkType::additive), -1);
    EXPECT_EQ (parameters.getInterLinks().size(), 2u);
    EXPECT_EQ (changes, 0);

    // The fixed links hold ids 0 and 1 and the three refused calls used up 2, 3 and 4, so the
    // first link that succeeds gets 5.
    EXPECT_EQ (parameters.addInterLink (2, 12, 0.25f, false, LinkType::additive), 5);
    EXPECT_EQ (changes, 1);
}

TEST_F (ModulationRouting, BatchReadsDefaultsAndSkipsWhatItCannotLink)
{
    parameters.clearInterLinks();
    // The clear above has already fired the callback once, so the count restarts to measure the
    // batch alone.
    changes = 0;

    const std::vector<juce::var> batch {
        juce::JSON::parse (R"({"sourceID": 2, "destinationID": 12, "amount": 0.5, "linkType": 1})"),
        juce::JSON::parse (R"({"sourceID": 3, "destinationID": 10, "isBipolar": false})"),
        juce::JSON::parse (R"({"sourceID": 3, "destinationID": 999})"),
        juce::JSON::parse (R"({"destinationID": 10})"),
        juce::var ("not a link"),
        juce::JSON::parse (R"({"sourceID": "abc", "destinationID": 10})"),
        juce::var (42),
        juce::var(),
        link (2, 16, 1.0, false, 0), // LFO 1 onto its own rate
        link (16, 15, 0.3, true, 0),
    };

    int made = -1;
    EXPECT_NO_THROW (made = parameters.addInterLinkBatch (batch));
    // Only the first, second and last elements can be linked. The rest have an unknown or missing
    // id, a source that is no number, no object at all, or would feed LFO 1 into its own rate.
    EXPECT_EQ (made, 3);
    // A batch is announced once, however many links it makes.
    EXPECT_EQ (changes, 1);

    const auto links = parameters.getInterLinks();
    ASSERT_EQ (links.size(), 3u);
    // The first element leaves out isBipolar and gets true. The second leaves out amount and
    // linkType and gets 0 and additive.
    EXPECT_TRUE (links[0]->isBipolar);
    EXPECT_EQ (links[0]->amount, 0.5f);
    EXPECT_EQ (links[0]->linkType, LinkType::multiplicative);
    EXPECT_FALSE (links[1]->isBipolar);
    EXPECT_EQ (links[1]->amount, 0.0f);
    EXPECT_EQ (links[1]->linkType, LinkType::additive);
    EXPECT_EQ (links[2]->source, &parameters.lfo2);

    // Ids continue from the last ever given: 2 fixed, then 10 batch elements.
    EXPECT_EQ ((std::vector<int> { links[0]->id, links[1]->id, links[2]->id }), (std::vector<int> { 2, 3, 11 }));
}

TEST_F (ModulationRouting, ClearAndRemoveTellTheCallbacksOnlyWhenSomethingIsAsked)
{
    parameters.clearInterLinks();
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (parameters.getInterLinks().empty());
    // A link is also listed at its destination, so clearing must take it off the parameter as well
    // as out of the main list.
    EXPECT_TRUE (parameters.positionDelayBeats->getInterLinks().empty());

    // Clearing an already empty list still counts as a change, unlike removing an id that is
    // already gone, which stays silent further down.
    parameters.clearInterLinks();
    EXPECT_EQ (changes, 2);

    const int id = parameters.addInterLink (4, 12, 0.25f, false, LinkType::additive);
    changes = 0;
    parameters.removeModulation (id);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (parameters.feedback->getInterLinks().empty());

    parameters.removeModulation (id);
    EXPECT_EQ (changes, 1);

    // A registered callback without a function is passed over, not thrown.
    std::function<void()> empty;
    parameters.addModMatrixChangeCallback (&empty);
    EXPECT_NO_THROW (parameters.clearInterLinks());
    EXPECT_EQ (changes, 2);
    // The local function dies at the end of this test while the fixture's parameters live on, so
    // its address has to be taken off first.
    parameters.removeModMatrixChangeCallback (&empty);
}

TEST_F (ModulationRouting, LinksThatWouldLoopAreRefused)
{
    struct Loop
    {
        const char* what;
        int source;
        int destination;
    };
    const Loop loops[] = {
        { "LFO 1 onto its own rate", 2, 16 },
        { "time warp onto its skew", 0, 30 },
        { "time warp onto its amount", 0, 9 },
        { "time-warp slope onto the warp's skew", 21, 30 },
        { "macro onto itself", 4, 21 },
        { "LFO 3 onto LFO 2's rate, which LFO 2 feeds back through LFO 3's amount", 17, 51 },
    };

    // This link is legal by itself, but the last row loops only because of it: LFO 2 drives LFO
    // 3's amount, so LFO 3 may not drive LFO 2's rate. The assert stops the test if that
    // groundwork is missing.
    ASSERT_GE (parameters.addInterLink (16, 53, 0.5f, false, LinkType::additive), 0) << "LFO 2 onto LFO 3's amount";

    for (const auto& loop : loops)
    {
        EXPECT_EQ (parameters.addInterLink (loop.source, loop.destination, 0.5f, false, LinkType::additive), -1) << loop.what;
        // The public check has to agree with the refusal for the same pair of source and
        // destination.
        EXPECT_TRUE (parameters.wouldFormLoop (*parameters.getModulatorById (loop.source), *parameters.getMPFById (loop.destination))) << loop.what;
    }

    // Chains without a loop are fine.
    EXPECT_GE (parameters.addInterLink (2, 51, 0.5f, false, LinkType::additive), 0);
    EXPECT_GE (parameters.addInterLink (21, 12, 0.5f, false, LinkType::additive), 0);
}

TEST_F (ModulationRouting, RoutedSourcesMoveTheirDestinations)
{
    struct Route
    {
        const char* what;
        std::function<void (Parameters&)> setUp;
        int voice;
        double ppq;
        // A pointer to member, since each route builds its own Parameters and has no object to
        // point into until then.
        MPF* Parameters::*destination;
        float expectedScaled;
    };

    const auto uniList = [] (float amount, bool bipolar, LinkType type)
    {
        // The arguments are captured by value because the returned function runs long after this
        // call has ended.
        return [=] (Parameters& p) { p.addInterLink (9, 10, amount, bipolar, type); };
    };

    // Worked values: the warp curve gives 0.2 at beat 2 of a 4-beat pattern, so the read position
    // is 0.8 beats. A voice setting of 2/7 means 1 + 7 * 2/7 = 3 voices. A macro at 0.5 with
    // amount 0.5 adds 0.25 to feedback, and 0 when bipolar, where 0.5 is the centre. Wet mix
    // starts at 1, so a further positive sum stays at 1.
    const Route routes[] = {
        { "time warp sets the read position (default curve at half the pattern)", [] (Parameters&) {}, 0, 2.0, &Parameters::positionDelayBeats, 0.2f * 4.0f },
        { "at the pattern start the read position is 0", [] (Parameters&) {}, 0, 0.0, &Parameters::positionDelayBeats, 0.0f },
        { "unison 1 moves voice 0 of three hard left", [] (Parameters& p) { p.numVoices->setValueNotifyingHost (2.0f / 7.0f); }, 0, 0.0, &Parameters::pan0To1, 0.0f },
        { "unison 1 moves voice 2 of three hard right", [] (Parameters& p) { p.numVoices->setValueNotifyingHost (2.0f / 7.0f); }, 2, 0.0, &Parameters::pan0To1, 1.0f },
        { "macro adds its curve times the amount", [] (Parameters& p) { p.addInterLink (4, 12, 0.5f, false, LinkType::additive); }, 0, 0.0, &Parameters::feedback, 0.25f },
        { "a bipolar macro at its centre adds nothing", [] (Parameters& p) { p.addInterLink (4, 12, 0.5f, true, LinkType::additive); }, 0, 0.0, &Parameters::feedback, 0.0f },
        { "unison list pulls voice 3 down on a bipolar link", uniList (0.5f, true, LinkType::additive), 3, 0.0, &Parameters::wetMix, 0.5f },
        { "a multiplicative link scales", uniList (1.0f, false, LinkType::multiplicative), 2, 0.0, &Parameters::wetMix, 0.5f },
        { "the sum is clamped to the range", uniList (1.0f, false, LinkType::additive), 4, 0.0, &Parameters::wetMix, 1.0f },
    };

    for (const auto& route : routes)
    {
        // A new Parameters for each route keeps the links and voice counts of one row out of the
        // next.
        TimeInfo info;
        Parameters fresh { info };
        route.setUp (fresh);

        ModulatorsState state;
        state.voiceIndex = route.voice;
        state.ppqPosition = route.ppq;
        EXPECT_NEAR ((fresh.*route.destination)->getInterModulatedValueScaled (state), route.expectedScaled, 1e-5f) << route.what;
        EXPECT_EQ (state.nestingDepth, 0) << route.what;
    }
}

TEST_F (ModulationRouting, ALoopThatGetsPastTheCheckStillEndsOnTheAudioThread)
{
    // Attached to the parameter directly, as no path through Parameters allows.
    InterLink selfLoop { &parameters.lfo1, parameters.lfo1Rate, 1.0f, false, LinkType::additive, 999 };
    parameters.lfo1Rate->addInterLink (&selfLoop);

    ModulatorsState state;
    state.sampleTime = 1000.0;
    // The loop has no meaningful result, so the test asks only that the read returns, is finite
    // and leaves the depth at 0.
    const float rate = parameters.lfo1Rate->getInterModulatedValueScaled (state);
    EXPECT_TRUE (std::isfinite (rate));
    EXPECT_EQ (state.nestingDepth, 0);

    // The parameter holds the address of a link on this function's stack, so it must be detached
    // before the link goes out of scope.
    parameters.lfo1Rate->removeInterLink (&selfLoop);
}
