/*
 * Runs the randomiser many times on a bare Parameters object and checks which controls move, what
 * locks hold still, and how the drawn values are distributed. The fixture supplies snapshots of
 * the parameter values and of the curve, which the tests compare before and after a draw. Exact
 * rules are asserted on the draws themselves, while probabilities are compared as counts over
 * thousands of draws with a tolerance. The pattern buttons are checked apart, through a listener
 * that copies the curve at both ends of a gesture.
 */
#include <gtest/gtest.h>

#include "core/Parameters.h"
#include "tests/support/CurveInvariants.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
// Keeps the curve as each notification sees it.
struct CountingListener : FormulaInteractionListener
{
    explicit CountingListener (const Formula& f) : formula (f) {}
    // Copies the points rather than keeping a reference, because the curve is replaced before the
    // test compares them.
    void gestureStart() override { ++starts; atStart = formula.getPrimaryPoints(); }
    void gestureEnd() override { ++ends; atEnd = formula.getPrimaryPoints(); }
    const Formula& formula;
    int starts = 0, ends = 0;
    std::vector<Point> atStart, atEnd;
};

struct Randomization : ::testing::Test
{
    // Fixes the sequence of std::rand for each test, so the statistical checks do not depend on
    // test order. The members are built before this body runs, so the seed applies to what is
    // drawn after construction.
    Randomization() { std::srand (31); }

    // The fifteen controls that randomize() may move. One test requires the set of moved
    // parameters to equal this list, so a control added to or taken from the randomiser must be
    // changed here too.
    std::vector<MPF*> frontPanel() const
    {
        const auto& p = parameters;
        return { p.rateHz, p.feedback, p.positionDelayBeatsRange, p.timeWarpQuantization,
                 p.macro1Amount, p.macro2Amount, p.macro3Amount, p.macro4Amount,
                 p.wetMix, p.positionDelayBeatsAmount, p.timeWarpSkewBiNorm, p.positionRandomMs,
                 p.pitch, p.bandsplitLowCutoff, p.bandsplitHighCutoff };
    }

    // Values follow the order of getAllMPFs(), which lets a caller match index i with the
    // parameter at index i.
    std::vector<float> allValues() const
    {
        std::vector<float> values;
        for (auto* parameter : parameters.getAllMPFs())
            values.push_back (parameter->get());
        return values;
    }

    std::vector<Point> curve() const { return parameters.timeWarp.formula.getPrimaryPoints(); }

    // Compares floats exactly: a curve that was left alone has identical bits, so a tolerance
    // would only hide small changes.
    static bool samePoints (const std::vector<Point>& a, const std::vector<Point>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].x != b[i].x || a[i].y != b[i].y || a[i].t != b[i].t)
                return false;
        return true;
    }

    // Must stay declared before parameters, which is constructed from it.
    TimeInfo timeInfo;
    Parameters parameters { timeInfo };
};
} // namespace

TEST_F (Randomization, EverythingLockedChangesNothing)
{
    for (auto* parameter : frontPanel())
        parameter->isLocked = true;
    parameters.timeWarp.formula.isLocked = true;

    const auto values = allValues();
    const auto points = curve();

    // Repeated because one draw could land on the present value by chance and hide a lock that
    // does not hold.
    for (int n = 0; n < 50; ++n)
        parameters.randomize();

    EXPECT_EQ (allValues(), values);
    EXPECT_TRUE (samePoints (curve(), points));
}

TEST_F (Randomization, OnlyTheFifteenFrontPanelControlsAndTheGraphMove)
{
    // This control starts locked; left so, it would never enter the moved set and the comparison
    // with the panel would fail.
    parameters.positionDelayBeatsAmount->isLocked = false;
    const auto panelList = frontPanel();
    const std::set<MPF*> panel (panelList.begin(), panelList.end());
    // Unlocked or not, the rest belongs to the profile.
    std::vector<std::pair<MPF*, float>> others;
    for (auto* parameter : parameters.getAllMPFs())
        if (panel.count (parameter) == 0)
            others.push_back ({ parameter, parameter->get() });

    // Gathers movers over all rounds, since a single draw can leave a control where it was: pitch,
    // for one, lands on its centre about 62% of the time.
    std::set<MPF*> moved;
    bool curveMoved = false;
    for (int n = 0; n < 200; ++n)
    {
        const auto before = allValues();
        const auto points = curve();
        parameters.randomize();
        curveMoved = curveMoved || ! samePoints (curve(), points);
        const auto all = parameters.getAllMPFs();
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->get() != before[i])
                moved.insert (all[i]);
    }

    // Equality works both ways: a panel control that never moved fails it, and so does an outside
    // parameter that did.
    EXPECT_EQ (moved, panel);
    EXPECT_TRUE (curveMoved);
    for (const auto& [parameter, value] : others)
        EXPECT_EQ (parameter->get(), value) << parameter->getMyName();
}

TEST_F (Randomization, TimeWarpAmountStartsLockedAndStaysPut)
{
    ASSERT_TRUE (parameters.positionDelayBeatsAmount->isLocked);
    const float amount = parameters.positionDelayBeatsAmount->get();
    for (int n = 0; n < 200; ++n)
        parameters.randomize();
    EXPECT_EQ (parameters.positionDelayBeatsAmount->get(), amount);
}

TEST_F (Randomization, BandSplitEdgesMoveTogetherUnderTheLowEdgesLock)
{
    // A locked high edge moves all the same while the low edge is unlocked.
    parameters.bandsplitHighCutoff->isLocked = true;
    // Distinct high edges seen while that edge is locked. About 35% of 3000 draws, some 1050, are
    // not the whole spectrum, so more than 100 different values shows real movement.
    std::set<float> highs;
    int wholeSpectrum = 0;
    constexpr int draws = 3000;
    for (int n = 0; n < draws; ++n)
    {
        parameters.randomize();
        const float low = parameters.bandsplitLowCutoff->get();
        const float high = parameters.bandsplitHighCutoff->get();
        highs.insert (high);
        ASSERT_LE (low, high);
        ASSERT_LE (low, 0.8f);
        if (low == 0.0f && high == 1.0f)
            ++wholeSpectrum;
    }
    EXPECT_GT (highs.size(), 100u);
    // Expects about 1950 of the 3000 draws to open the whole spectrum, and accepts roughly 1860 to
    // 2040.
    EXPECT_NEAR (wholeSpectrum / (double) draws, 0.65, 0.03);

    // A locked low edge holds both.
    parameters.bandsplitHighCutoff->isLocked = false;
    parameters.bandsplitLowCutoff->isLocked = true;
    // The held values are whatever the last draw above left, not the defaults.
    const float low = parameters.bandsplitLowCutoff->get();
    const float high = parameters.bandsplitHighCutoff->get();
    for (int n = 0; n < 200; ++n)
        parameters.randomize();
    EXPECT_EQ (parameters.bandsplitLowCutoff->get(), low);
    EXPECT_EQ (parameters.bandsplitHighCutoff->get(), high);
}

TEST_F (Randomization, ValuesLandOnlyWhereTheirDistributionsAllow)
{
    parameters.positionDelayBeatsAmount->isLocked = false;
    // Looked up by exact float equality, so the randomiser has to yield these very values and not
    // nearby results of arithmetic.
    const std::set<float> grids { 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f };
    // -2, -1, +1 and +2 octaves.
    const std::set<float> pitchJumps { 0.0f, 0.25f, 0.75f, 1.0f };

    constexpr int draws = 4000;
    int scatterOff = 0, pitchCentred = 0, pitchFree = 0, amountFull = 0;
    std::map<float, int> gridCounts, jumpCounts;
    std::vector<float> scatters;

    for (int n = 0; n < draws; ++n)
    {
        parameters.randomize();

        const float grid = parameters.timeWarpQuantization->get();
        ASSERT_TRUE (grids.count (grid)) << grid;
        ++gridCounts[grid];

        const float wet = parameters.wetMix->get();
        // Leaves a gap that no draw may enter: 0.7 fails, while 0.6 and 0.8 themselves pass.
        ASSERT_TRUE (wet <= 0.6f || wet >= 0.8f) << wet;

        const float scatter = parameters.positionRandomMs->get();
        // Zero means scatter is off. Those draws are counted apart, as they would distort the
        // distribution checked at the end.
        if (scatter == 0.0f)
            ++scatterOff;
        else
            scatters.push_back (scatter);

        const float pitch = parameters.pitch->get();
        // The centre is tested first, then the four jumps, and what remains counts as free, so
        // each draw falls in exactly one group.
        if (pitch == 0.5f)
            ++pitchCentred;
        else if (pitchJumps.count (pitch) != 0)
            ++jumpCounts[pitch];
        else
            ++pitchFree;

        amountFull += parameters.positionDelayBeatsAmount->get() == 1.0f;

        ASSERT_TRUE (isCompleteCurve (curve()));
    }

    EXPECT_NEAR (scatterOff / (double) draws, 0.68, 0.03);
    EXPECT_NEAR (pitchCentred / (double) draws, 0.62, 0.03);
    EXPECT_NEAR (amountFull / (double) draws, 0.85, 0.03);
    // The table's end entries get half the weight of the inner ones: 0 and 1 each 2.5/14.
    EXPECT_NEAR (gridCounts[0.0f] / (double) draws, 2.5 / 14.0, 0.03);
    // Over 4000 draws the three checked entries should come up about 714, 1143 and 429 times for
    // 0, 0.2 and 1; the tolerance is 120 draws either way.
    EXPECT_NEAR (gridCounts[0.2f] / (double) draws, 4.0 / 14.0, 0.03);
    EXPECT_NEAR (gridCounts[1.0f] / (double) draws, 1.5 / 14.0, 0.03);

    // A pitch off the centre is an octave jump half the time, else any value. The jumps are
    // picked by rounding a draw over the table's indices, so the end entries get half the
    // weight of the inner ones: 0.38 / 2 shared 1 : 2 : 2 : 1.
    EXPECT_NEAR (pitchFree / (double) draws, 0.19, 0.02);
    // The weights 1 : 2 : 2 : 1 add up to 6, so an end jump gets 0.19 / 6, about 127 of 4000
    // draws, and an inner one 0.19 / 3, about 253.
    const struct { float pitch; double share; } jumps[] = {
        { 0.0f, 0.19 / 6.0 }, { 0.25f, 0.19 / 3.0 }, { 0.75f, 0.19 / 3.0 }, { 1.0f, 0.19 / 6.0 },
    };
    for (const auto& jump : jumps)
        EXPECT_NEAR (jumpCounts[jump.pitch] / (double) draws, jump.share, 0.015) << jump.pitch;

    // A scatter that is on is the square root of a draw half the time, else the draw itself:
    // its distribution is x^2 / 2 + x / 2, far from plain uniform (x) or the root alone (x^2).
    ASSERT_GT (scatters.size(), 1000u);
    // Worked from that formula: at 0.5 it gives 0.125 + 0.25 = 0.375. At 0.25 it gives 0.15625,
    // where a plain draw would give 0.25 and the root alone 0.0625, both outside the tolerance.
    const struct { float below; double share; } quantiles[] = { { 0.25f, 0.15625 }, { 0.5f, 0.375 }, { 0.75f, 0.65625 } };
    for (const auto& q : quantiles)
    {
        const auto count = std::count_if (scatters.begin(), scatters.end(), [&q] (float v) { return v < q.below; });
        EXPECT_NEAR ((double) count / (double) scatters.size(), q.share, 0.045) << q.below;
    }
}

TEST_F (Randomization, LockedGraphKeepsItsCurve)
{
    // The other controls keep their initial lock states, so the graph's own lock has to be enough
    // while the rest is drawn.
    parameters.timeWarp.formula.isLocked = true;
    const auto points = curve();
    for (int n = 0; n < 50; ++n)
        parameters.randomize();
    EXPECT_TRUE (samePoints (curve(), points));
}

TEST_F (Randomization, PatternButtonsReplaceEvenALockedGraphAsOneListenerStep)
{
    CountingListener listener { parameters.timeWarp.formula };
    parameters.timeWarp.formula.addListener (&listener);
    parameters.timeWarp.formula.isLocked = true;

    parameters.timeWarpQuantization->setValueNotifyingHost (0.4f); // 24 cells
    for (int n = 0; n < 40; ++n)
    {
        // A round presses two buttons, so the counts reach 2n + 1 and then 2n + 2: 1 and 2 in the
        // first round, 79 and 80 in the last.
        const auto before = curve();
        parameters.randomizePatternSteppy();
        const auto stepped = curve();
        EXPECT_EQ (listener.starts, 2 * n + 1);
        EXPECT_EQ (listener.ends, 2 * n + 1);
        // The start must be announced before the points are replaced and the end after, or the
        // listener would see the wrong curve at one of them.
        EXPECT_TRUE (samePoints (listener.atStart, before));
        EXPECT_TRUE (samePoints (listener.atEnd, stepped));
        ASSERT_TRUE (isCompleteCurve (stepped));

        parameters.randomizePatternWiggly();
        EXPECT_EQ (listener.starts, 2 * n + 2);
        EXPECT_EQ (listener.ends, 2 * n + 2);
        // The second press starts from the stepped curve, so its gesture must not reach back to
        // the one before.
        EXPECT_TRUE (samePoints (listener.atStart, stepped));
        EXPECT_TRUE (samePoints (listener.atEnd, curve()));
    }
}
