/*
 * Drives modulation drag and drop without a window or a real mouse: the tests call the handlers of
 * view.modUX with screen points and then read the links in Parameters. The fixture registers one
 * target, and some tests register more. The targets write what they hear into one shared log,
 * which shows the order of calls across them. A drop reaches each registered target, and the
 * target itself decides whether the point is its own and asks for the link. The last test stands
 * apart and checks the pixels of the ModDrop indicator.
 */
#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "toolkit/ModDrop.h"
#include "toolkit/ModUX_Listener.h"
#include "toolkit/ViewGlob.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using Log = std::vector<std::string>;

// A drop target as the knobs are: the drop is its own when the point lies in its screen bounds
// and it is visible.
struct DropTarget : juce::Component, ModUX_Listener
{
    DropTarget (ViewGlob& v, std::string n, int parameterId, Log& l)
        : ModUX_Listener (v), name (std::move (n)), mpfId (parameterId), log (l)
    {
    }

    void dragging (int sourceId, juce::Point<int>) override { log.push_back (name + " drag " + std::to_string (sourceId)); }

    void dropped (int sourceId, juce::Point<int> p) override
    {
        // Logged before onDrop runs, so a target whose onDrop throws still leaves its entry.
        log.push_back (name + " drop " + std::to_string (sourceId));
        if (onDrop)
            onDrop();
        // isVisible reads this component's own flag alone. The fixture's panel is never shown, so
        // a test with isShowing would turn down each drop here.
        if (isVisible() && getScreenBounds().contains (p))
            viewGlob.modUX.addModulation (sourceId, mpfId);
    }

    std::string name;
    int mpfId;
    Log& log;
    std::function<void()> onDrop;
};

struct ModulationDrop : ::testing::Test
{
    ModulationDrop()
    {
        // Registered by address, so the destructor has to pass the same member to take it off
        // again.
        parameters.addModMatrixChangeCallback (&onLinksChanged);
        // With the panel at the origin, the target's bounds below are also its screen bounds.
        panel.setBounds (0, 0, 1000, 1000);
        target = std::make_unique<DropTarget> (view, "rate", parameters.rateHz->id, log);
        target->setBounds (100, 200, 50, 40);
        target->setVisible (true);
        panel.addAndMakeVisible (*target);
    }

    ~ModulationDrop() override { parameters.removeModMatrixChangeCallback (&onLinksChanged); }

    // Skips the links that Parameters held at construction, which relies on new ones being
    // appended. The pointers are not owned, and the tests fetch the list again after each change.
    std::vector<InterLink*> newLinks() const
    {
        auto links = parameters.getInterLinks();
        return { links.begin() + (std::ptrdiff_t) linksAtStart, links.end() };
    }

    // The order of these members matters: parameters is built on timeInfo and view on parameters.
    // Destruction runs backwards, so target goes first, while the view and log it refers to still
    // exist.
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
    const size_t linksAtStart = parameters.getInterLinks().size();
    int linkChanges = 0;
    std::function<void()> onLinksChanged = [this] { ++linkChanges; };
    ViewGlob view { parameters };
    Log log;
    juce::Component panel;
    std::unique_ptr<DropTarget> target;
};

constexpr int lfo1 = 2;
} // namespace

// A second identical drop adds a second link with its own id; it neither merges with the first nor
// replaces it.
TEST_F (ModulationDrop, ADropOnATargetAddsOneAdditiveUnipolarLinkOfAQuarter)
{
    view.modUX.modulationDropped (lfo1, { 120, 220 });

    auto links = newLinks();
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0]->source->id, lfo1);
    EXPECT_EQ (links[0]->destination, parameters.rateHz);
    EXPECT_FLOAT_EQ (links[0]->amount, 0.25f);
    EXPECT_FALSE (links[0]->isBipolar);
    EXPECT_EQ (links[0]->linkType, LinkType::additive);
    EXPECT_EQ (linkChanges, 1);

    view.modUX.modulationDropped (lfo1, { 120, 220 });

    links = newLinks();
    ASSERT_EQ (links.size(), 2u);
    EXPECT_NE (links[0]->id, links[1]->id);
    EXPECT_EQ (links[1]->destination, parameters.rateHz);
}

TEST_F (ModulationDrop, OnlyPointsInsideTheTargetCount)
{
    // The target covers x 100..149 and y 200..239.
    const struct
    {
        juce::Point<int> at;
        size_t links;
    } cases[] = {
        { { 100, 200 }, 1 }, { { 149, 239 }, 1 }, { { 150, 220 }, 0 }, { { 120, 240 }, 0 }, { { 99, 220 }, 0 }, { { 500, 500 }, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.at.toString());
        // Links pile up over the cases, so each case counts its own growth: the third starts with
        // 2 links and must still have 2.
        const auto before = newLinks().size();
        view.modUX.modulationDropped (lfo1, c.at);
        EXPECT_EQ (newLinks().size() - before, c.links);
    }
}

TEST_F (ModulationDrop, ARefusedLinkChangesNothingAndThrowsNothing)
{
    const struct
    {
        const char* what;
        int source, target;
    } cases[] = {
        { "unknown source", 99, parameters.rateHz->id },
        { "unknown target", lfo1, 999 },
        { "negative ids", -1, -1 },
        { "a loop: the time warp onto its own skew", 0, parameters.timeWarpSkewBiNorm->id },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Starts as true, so the check below passes only if the call really returned false.
        bool made = true;
        EXPECT_NO_THROW (made = view.modUX.addModulation (c.source, c.target));
        EXPECT_FALSE (made);
    }

    EXPECT_TRUE (newLinks().empty());
    EXPECT_EQ (linkChanges, 0);
    // The same object still takes a valid link, so the refusals came from the ids and left nothing
    // blocked.
    EXPECT_TRUE (view.modUX.addModulation (lfo1, parameters.rateHz->id));
}

TEST_F (ModulationDrop, EveryListenerHearsDragsAndDropsInRegistrationOrder)
{
    // This target has no bounds, so it contains no point, and (3, 3) lies outside the fixture's
    // target too: both hear the drop and no link is made.
    DropTarget second (view, "pitch", parameters.pitch->id, log);
    std::vector<bool> dragStates;
    view.modUX.onDragStateChanged = [&] (bool dragging) { dragStates.push_back (dragging); };

    view.modUX.modulationDragging (lfo1, { 1, 1 });
    view.modUX.modulationDragging (lfo1, { 2, 2 });
    view.modUX.modulationDropped (lfo1, { 3, 3 });

    // The callback runs on each drag event, not just when the state changes, hence true twice.
    EXPECT_EQ (dragStates, (std::vector<bool> { true, true, false }));
    EXPECT_EQ (log, (Log { "rate drag 2", "pitch drag 2", "rate drag 2", "pitch drag 2", "rate drop 2", "pitch drop 2" }));
    EXPECT_TRUE (newLinks().empty());
}

TEST_F (ModulationDrop, WithoutADragStateCallbackDropsStillReachTheTargets)
{
    view.modUX.modulationDragging (lfo1, { 120, 220 });
    view.modUX.modulationDropped (lfo1, { 120, 220 });

    EXPECT_EQ (log, (Log { "rate drag 2", "rate drop 2" }));
    EXPECT_EQ (newLinks().size(), 1u);
}

TEST_F (ModulationDrop, ATargetDestroyedDuringADropIsNotToldAndLeftTheList)
{
    auto doomed = std::make_unique<DropTarget> (view, "doomed", parameters.pitch->id, log);
    DropTarget last (view, "last", parameters.feedback->id, log);
    // The order of registration is rate, doomed, last: doomed dies during rate's turn, just before
    // its own, and last must still be reached. On the second drop the reset finds an empty pointer
    // and does nothing.
    target->onDrop = [&] { doomed.reset(); };

    view.modUX.modulationDropped (lfo1, { 120, 220 });
    view.modUX.modulationDropped (lfo1, { 120, 220 });

    EXPECT_EQ (log, (Log { "rate drop 2", "last drop 2", "rate drop 2", "last drop 2" }));
    EXPECT_EQ (newLinks().size(), 2u);
}

TEST_F (ModulationDrop, AFailingTargetDoesNotEscapeTheMouseHandlerNorSilenceTheOthers)
{
    DropTarget last (view, "last", parameters.pitch->id, log);
    // Both the target and the drag state callback throw, so neither exception may leave
    // modulationDropped or keep the drop from last.
    target->onDrop = [] { throw std::runtime_error ("target failed"); };
    view.modUX.onDragStateChanged = [] (bool) { throw std::runtime_error ("overlay failed"); };

    EXPECT_NO_THROW (view.modUX.modulationDropped (lfo1, { 120, 220 }));
    EXPECT_EQ (log, (Log { "rate drop 2", "last drop 2" }));
}

TEST (ModDropIndicator, ADiscFollowsTheMouseOnlyWhileShown)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    ModDrop drop;
    // Puts the mouse at (100, 100) of the component, so the pixels below are offsets from the
    // mouse. The position is read once, so the mouse has to stay still during the test.
    drop.setBounds (mouse.x - 100, mouse.y - 100, 200, 200);

    const auto pixel = [&] (int x, int y) { return drop.createComponentSnapshot (drop.getLocalBounds()).getPixelAt (x, y); };
    const auto disc = juce::Colours::mediumaquamarine;

    EXPECT_EQ (pixel (100, 100).getAlpha(), 0);

    drop.setIsShowing (true);
    EXPECT_TRUE (drop.isIndicatorShown());
    EXPECT_EQ (pixel (100, 100), disc);
    // Covered at 30 pixels from the centre and clear at 40, so the radius lies between the two
    // without being fixed exactly.
    EXPECT_EQ (pixel (100 + 30, 100), disc);
    EXPECT_EQ (pixel (100 + 40, 100).getAlpha(), 0);
    EXPECT_EQ (pixel (100, 100 - 40).getAlpha(), 0);

    drop.setIsShowing (false);
    EXPECT_EQ (pixel (100, 100).getAlpha(), 0);
}
