/*
 * Exercises a single MPF through its links, its text and its gestures. A Routing creates fixed
 * sources and links, attaches them to the parameter and detaches them at the end; the test then
 * reads the parameter with a ModulatorsState and compares the scaled and the stored normalised
 * value. Real units are 10x + 1, so results can be worked out by hand: 0.75 normalised reads 8.5.
 * The parameter works from links as they were published, so a link has to be complete before it is
 * added, or be published again after a change.
 */
#include <gtest/gtest.h>

#include "core/DummyProcessor.h"
#include "core/InterModulator.h"
#include "core/MPF.h"
#include "tests/support/ParameterRecorder.h"

#include <cmath>
#include <deque>
#include <limits>

namespace
{
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// A source with a fixed output that remembers how it was asked.
class FixedSource : public InterModulator
{
public:
    // Each source hands the same number and name to the base, so tests tell sources apart by their
    // position in Routing::sources.
    explicit FixedSource (float out) : InterModulator (0, "fixed"), output (out) {}

    // Keeps only the polarity of the latest request. Routing::add gives each link a source of its
    // own, so that request belongs to one known link.
    float solve (ModulatorsState&, bool isBipolar) override
    {
        askedBipolar = isBipolar;
        ++solves;
        return output;
    }

    // May be NaN or infinite on purpose; some table rows feed such outputs to the parameter.
    float output;
    bool askedBipolar = false;
    int solves = 0;
};

// Real units 10x + 1, so a test sees whether scaling came after clamping.
float tenXPlusOne (float x) { return 10.0f * x + 1.0f; }

// The type is a plain int so that a row can also hold a value such as 7 that is neither of the two
// named types.
struct LinkRow
{
    float sourceOutput;
    float amount;
    int linkType;
};

// Links and their sources for one parameter; kept at stable addresses.
struct Routing
{
    // Holds a reference, so the parameter must be declared before its Routing; reverse destruction
    // then detaches the links while the parameter still exists.
    explicit Routing (MPF& destination) : parameter (destination) {}

    // The parameter holds the addresses of these links, so they must be detached before the deque
    // frees them.
    ~Routing()
    {
        for (auto& link : links)
            parameter.removeInterLink (&link);
    }

    // All fields are filled in before addInterLink, because the parameter works with the link as
    // it was at publication. An amount set afterwards would stay without effect until
    // publishInterLinks.
    InterLink& add (const LinkRow& row, bool isBipolar = false)
    {
        auto& source = sources.emplace_back (row.sourceOutput);
        auto& link = links.emplace_back();
        link.source = &source;
        link.destination = &parameter;
        link.amount = row.amount;
        link.isBipolar = isBipolar;
        link.linkType = row.linkType;
        parameter.addInterLink (&link);
        return link;
    }

    MPF& parameter;
    // Appending to a deque leaves references to its elements valid. A vector could reallocate and
    // break link.source and the addresses given to the parameter.
    std::deque<FixedSource> sources;
    std::deque<InterLink> links;
};

struct ModulationCase
{
    const char* what;
    float value;
    std::vector<LinkRow> links;
    // The value after clamping to 0..1 and before scaling to real units.
    float expectedNormalised;
};

// Each link contributes source times amount: 0.8 * (0.5 * 0.5) = 0.2 when it multiplies. Order
// counts: (0.2 + 0.4) * 0.5 = 0.3, but 0.2 * 0.5 + 0.4 = 0.5. Clamping waits for the last link:
// (0.8 + 0.5) * 0.5 = 0.65, where clamping in between would give 0.5. A link whose source or
// amount is not finite drops out alone, so its neighbours still count: 0.2 + 0.3 + 2.0 * 0.1 =
// 0.7.
const std::vector<ModulationCase> modulationCases {
    { "no links", 0.4f, {}, 0.4f },
    { "additive", 0.5f, { { 1.0f, 0.25f, additive } }, 0.75f },
    { "additive with negative amount", 0.5f, { { 1.0f, -0.25f, additive } }, 0.25f },
    { "multiplicative", 0.8f, { { 0.5f, 1.0f, multiplicative } }, 0.4f },
    { "multiplicative scaled by amount", 0.8f, { { 0.5f, 0.5f, multiplicative } }, 0.2f },
    { "any type other than 0 multiplies", 0.8f, { { 0.5f, 1.0f, 7 } }, 0.4f },
    { "add then multiply", 0.2f, { { 1.0f, 0.4f, additive }, { 0.5f, 1.0f, multiplicative } }, 0.3f },
    { "multiply then add", 0.2f, { { 0.5f, 1.0f, multiplicative }, { 1.0f, 0.4f, additive } }, 0.5f },
    { "sum above 1 clamped", 0.9f, { { 1.0f, 0.25f, additive } }, 1.0f },
    { "sum below 0 clamped", 0.2f, { { 1.0f, -0.5f, additive } }, 0.0f },
    { "clamped only after every link", 0.8f, { { 1.0f, 0.5f, additive }, { 0.5f, 1.0f, multiplicative } }, 0.65f },
    { "multiplying by 0 wipes earlier links", 0.7f, { { 1.0f, 0.3f, additive }, { 0.0f, 1.0f, multiplicative } }, 0.0f },
    { "NaN source added is skipped", 0.4f, { { nan, 1.0f, additive } }, 0.4f },
    { "NaN source multiplied is skipped", 0.4f, { { nan, 1.0f, multiplicative } }, 0.4f },
    { "infinite source is skipped", 0.4f, { { inf, 1.0f, additive } }, 0.4f },
    { "NaN amount is skipped", 0.4f, { { 1.0f, nan, multiplicative } }, 0.4f },
    { "NaN source between valid links", 0.2f, { { 1.0f, 0.3f, additive }, { nan, 1.0f, multiplicative }, { 2.0f, 0.1f, additive } }, 0.7f },
};

TEST (MPFModulation, AppliesLinksInOrderThenClampsThenScales)
{
    for (const auto& c : modulationCases)
    {
        SCOPED_TRACE (c.what);
        // A new parameter for each row keeps links and values from carrying over.
        MPF parameter ("test", 1, 0.0f, tenXPlusOne);
        parameter.setValueNotifyingHost (c.value);
        Routing routing (parameter);
        for (const auto& link : c.links)
            routing.add (link);

        ModulatorsState state;
        const float result = parameter.getInterModulatedValueScaled (state);

        EXPECT_TRUE (std::isfinite (result));
        // The tolerance is ten times that of the normalised value below, since scaling multiplies
        // a rounding error by ten.
        EXPECT_NEAR (result, tenXPlusOne (c.expectedNormalised), 1.0e-5f);
        EXPECT_NEAR (parameter.getLastModulatedValue(), c.expectedNormalised, 1.0e-6f);
        // A read must leave the depth at 0 even when it skipped a link, or it would add up over
        // reads sharing one state.
        EXPECT_EQ (state.nestingDepth, 0);
    }
}

TEST (MPFModulation, WithoutLinksEqualsStaticValue)
{
    MPF parameter ("test", 1, 0.3f, tenXPlusOne);
    ModulatorsState state;
    EXPECT_FLOAT_EQ (parameter.getInterModulatedValueScaled (state), parameter.getStaticValueScaled());
}

TEST (MPFModulation, DisplayFlagDecidesWhetherTheValueIsStored)
{
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    Routing routing (parameter);
    routing.add ({ 1.0f, 0.25f, additive });

    ModulatorsState state;
    state.storeDisplayValue = false;
    parameter.getInterModulatedValueScaled (state);
    EXPECT_FLOAT_EQ (parameter.getLastModulatedValue(), 0.5f); // still the default

    state.storeDisplayValue = true;
    parameter.getInterModulatedValueScaled (state);
    EXPECT_FLOAT_EQ (parameter.getLastModulatedValue(), 0.75f);
}

TEST (MPFModulation, SourceIsAskedWithTheLinkPolarityOncePerRead)
{
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    Routing routing (parameter);
    // Zero outputs leave the value alone; only the recorded requests matter here.
    routing.add ({ 0.0f, 1.0f, additive }, true);
    routing.add ({ 0.0f, 1.0f, additive }, false);

    ModulatorsState state;
    parameter.getInterModulatedValueScaled (state);
    parameter.getInterModulatedValueScaled (state);

    EXPECT_TRUE (routing.sources[0].askedBipolar);
    EXPECT_FALSE (routing.sources[1].askedBipolar);
    // Two reads with one link per source make two solves, so no result is reused between reads.
    EXPECT_EQ (routing.sources[0].solves, 2);
    EXPECT_EQ (routing.sources[1].solves, 2);
}

TEST (MPFModulation, ChangedLinkTakesEffectOnlyWhenRepublished)
{
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    Routing routing (parameter);
    auto& link = routing.add ({ 1.0f, 0.25f, additive });
    ModulatorsState state;

    // Edits the link object only; the parameter still computes with the published 0.25, giving 0.5
    // + 0.25.
    link.amount = -0.25f;
    EXPECT_NEAR (parameter.getInterModulatedValueScaled (state), tenXPlusOne (0.75f), 1.0e-5f);

    parameter.publishInterLinks();
    EXPECT_NEAR (parameter.getInterModulatedValueScaled (state), tenXPlusOne (0.25f), 1.0e-5f);
}

TEST (MPFModulation, RemovingALinkThatIsNotAttachedChangesNothing)
{
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    Routing routing (parameter);
    auto& first = routing.add ({ 1.0f, 0.1f, additive });
    auto& second = routing.add ({ 1.0f, 0.2f, additive });

    InterLink stranger;
    parameter.removeInterLink (&stranger);
    parameter.removeInterLink (nullptr);

    // Fatal on a wrong size, because the indexing below would otherwise run past the end.
    ASSERT_EQ (parameter.getInterLinks().size(), 2u);
    EXPECT_EQ (parameter.getInterLinks()[0], &first);
    EXPECT_EQ (parameter.getInterLinks()[1], &second);

    // The Routing destructor removes this link a second time, which relies on unattached links
    // being ignored.
    parameter.removeInterLink (&first);
    ASSERT_EQ (parameter.getInterLinks().size(), 1u);
    EXPECT_EQ (parameter.getInterLinks()[0], &second);
}

TEST (MPFValues, NaNFromTheHostNeverReachesTheReaders)
{
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    parameter.setValueNotifyingHost (nan);

    ModulatorsState state;
    EXPECT_TRUE (std::isfinite (parameter.getStaticValueScaled()));
    EXPECT_TRUE (std::isfinite (parameter.getInterModulatedValueScaled (state)));
    // Passes NaN straight to the scaling as well, past the setter that handled the first one.
    EXPECT_TRUE (std::isfinite (parameter.scaled (nan)));
    EXPECT_FALSE (parameter.getCurrentText().containsIgnoreCase ("nan"));
}

TEST (MPFIdentity, ParameterIdIsTheDisplayNameWithoutSpaces)
{
    const std::pair<const char*, const char*> cases[] {
        { "Bandsplit Low Cutoff", "BandsplitLowCutoff" },
        { "rev on pitch up", "revonpitchup" },
        { "sizeFactor", "sizeFactor" },
    };

    for (const auto& [name, parameterId] : cases)
    {
        MPF parameter (name, 1, 0.0f, tenXPlusOne);
        EXPECT_EQ (parameter.getParameterID(), juce::String (parameterId));
        // The limit of 100 is longer than any name in the table, so nothing is cut off.
        EXPECT_EQ (parameter.getName (100), juce::String (name));
        EXPECT_EQ (parameter.getMyName(), juce::String (name));
        EXPECT_EQ (parameter.getVersionHint(), 1);
    }
}

TEST (MPFText, HostTextDescribesTheValueAskedAndTheInterfaceTheCurrentOne)
{
    MPF parameter ("test", 1, 0.7f, tenXPlusOne);
    // The function receives a normalised value and does its own scaling: 0.3 gives 4 and the
    // current 0.7 gives 8. In getText the second argument limits the length, so 3 leaves "4 u".
    parameter.textFunction = [&parameter] (float x) { return juce::String (parameter.scaled (x)) + " units"; };

    EXPECT_EQ (parameter.getText (0.3f, 10), "4 units");
    EXPECT_EQ (parameter.getText (0.3f, 3), "4 u");
    EXPECT_EQ (parameter.getCurrentText(), "8 units");
}

TEST (MPFText, DefaultTextIsTheFloatTextOfTheRealValue)
{
    MPF parameter ("test", 1, 0.25f, tenXPlusOne);
    EXPECT_EQ (parameter.getCurrentText(), "3.5");
}

TEST (MPFText, TypedTextIsReadInTheParameterUnits)
{
    MPF parameter ("test", 1, 0.7f, tenXPlusOne);
    parameter.textFunction = [&parameter] (float x) { return juce::String (parameter.scaled (x)) + " units"; };

    // Reading text inverts 10x + 1: 4 becomes (4 - 1) / 10 = 0.3 and 6 becomes 0.5.
    EXPECT_NEAR (parameter.getValueForText ("4 units"), 0.3f, 1.0e-3f);
    EXPECT_NEAR (parameter.getValueForText ("6"), 0.5f, 1.0e-3f);   // bare number in real units
    EXPECT_NEAR (parameter.getValueForText ("nonsense"), 0.7f, 1.0e-6f); // keeps the value
    EXPECT_NEAR (parameter.getValueForText (""), 0.7f, 1.0e-6f);
}

TEST (MPFGestures, UnadoptedParameterSkipsGesturesQuietly)
{
    // No processor owns this parameter. Its gestures are dropped, yet the value change must still
    // reach the listener.
    MPF parameter ("test", 1, 0.5f, tenXPlusOne);
    ParameterRecorder recorder;
    parameter.addListener (&recorder);

    parameter.beginGesture();
    parameter.setValueNotifyingHost (0.6f);
    parameter.endGesture();

    EXPECT_TRUE (recorder.gestures.empty());
    EXPECT_EQ (recorder.valueChanges, 1);
    // The recorder is destroyed before the parameter, so it has to be unregistered first.
    parameter.removeListener (&recorder);
}

TEST (MPFGestures, NestedAndStrayCallsGiveListenersMatchedPairs)
{
    tovo::DummyProcessor owner;
    auto* parameter = new MPF ("test", 1, 0.5f, tenXPlusOne);
    // The processor takes ownership here, which is why the test never deletes the parameter.
    owner.addParameter (parameter);
    ParameterRecorder recorder;
    parameter->addListener (&recorder);

    parameter->endGesture(); // nothing open: ignored
    parameter->beginGesture();
    parameter->beginGesture();
    parameter->setValueNotifyingHost (0.6f);
    parameter->endGesture();
    parameter->endGesture();
    parameter->endGesture(); // one too many: ignored

    // Six gesture calls shrink to one begin and one end: only the outermost pair is passed on.
    EXPECT_EQ (recorder.gestures, (std::vector<bool> { true, false }));
    parameter->removeListener (&recorder);
}
} // namespace
