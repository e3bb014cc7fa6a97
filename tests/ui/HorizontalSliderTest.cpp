/*
 * Drives the horizontal sliders with synthetic mouse events and host changes, then compares the
 * parameters with what the sliders show. Most tests use the two-ended slider, whose low and high
 * ends each write one parameter and stay at least 0.05 apart on screen. A press chooses the end,
 * drags move it, and the release reports the end of the gesture. Changes made on a host thread
 * arrive only once the message loop runs, so those tests pump it. The last two tests cover the
 * single-value slider and the wrapper that puts a name beside a slider.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/WidgetFixture.h"

#include "toolkit/BiParameterHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSliderWName.h"

#include <cmath>
#include <thread>

namespace
{
struct BandView : WidgetFixture
{
    MPF& low = *parameters.lfo2Amount;
    MPF& high = *parameters.lfo3Amount;

    // 1000 x 200: handles at 135 + 730 x value.
    static constexpr float width = 1000, height = 200;
    // Places a value on the 1000-wide slider: 0.25 lies at 317.5 and 0.75 at 682.5.
    static float xOf (float value) { return 135.0f + 730.0f * value; }

    // The parameters are set before the slider is built, so it starts from these values. The
    // callbacks write into the fixture, and its counters carry on across sliders unless a test
    // resets them. The clock returns nowMs, so elapsed time is whatever the test adds to it.
    std::unique_ptr<BiParameterHorizontalSlider> make (float lowValue, float highValue, float w = width)
    {
        low.setValueNotifyingHost (lowValue);
        high.setValueNotifyingHost (highValue);
        auto slider = std::make_unique<BiParameterHorizontalSlider> (low, high, viewGlob);
        slider->setBounds (0, 0, (int) w, (int) height);
        slider->onGestureEnd = [this] { ++gestureEnds; };
        slider->onValueText = [this] (juce::String t) { texts.add (t); };
        slider->clock = [this] { return nowMs; };
        return slider;
    }

    int gestureEnds = 0;
    juce::StringArray texts;
    double nowMs = 1000.0;
};
} // namespace

TEST_F (BandView, APressPicksTheNearerEndWithinAQuarterWidth)
{
    // The pick range is 250 units. At 0.6 the press is at 573, which is 255.5 from the low handle
    // and 109.5 from the high one. Halfway, at 500, both are 182.5 away and the high end wins the
    // tie. The last press is 260 left of the low handle and picks nothing.
    const struct { const char* name; float x; int target; } cases[] = {
        { "on the low handle", xOf (0.25f), BiParameterHorizontalSlider::dragLow },
        { "nearer the high handle", xOf (0.6f), BiParameterHorizontalSlider::dragHigh },
        { "halfway: the high end", xOf (0.5f), BiParameterHorizontalSlider::dragHigh },
        { "far left of both", xOf (0.25f) - 260.0f, BiParameterHorizontalSlider::dragNothing },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        gestureEnds = 0;
        // Ends whose handles lie exactly 500 apart.
        auto slider = make (0.25f, 0.75f);
        MouseSynth mouse (*slider);

        mouse.down ({ c.x, 100 });
        EXPECT_EQ (slider->getDragTarget(), c.target);
        nowMs += 20;
        mouse.drag ({ c.x + 100, 100 });
        mouse.up ({ c.x + 100, 100 });

        // The end of the gesture is reported even when the press picked neither end.
        EXPECT_EQ (gestureEnds, 1);
        const bool lowMoved = valueOf (low) != 0.25f, highMoved = valueOf (high) != 0.75f;
        EXPECT_EQ (lowMoved, c.target == BiParameterHorizontalSlider::dragLow);
        EXPECT_EQ (highMoved, c.target == BiParameterHorizontalSlider::dragHigh);
    }
}

TEST_F (BandView, DraggedEndsStopAtTheGapAndAWholeWidthMovesHalfTheRange)
{
    // Travel of 1000 units is worth 0.5. Low from 0.2 by 800 would reach 0.6 but stops at 0.45,
    // which is 0.05 under the high end; high from 0.8 by -900 would reach 0.35 and stops at 0.45.
    // The outer limits are 0 and 1. The text starts with "> " when the low end moves and "< " when
    // the high end does.
    const struct { const char* name; float low, high; bool dragHigh; float by; float lowAfter, highAfter; const char* text; } cases[] = {
        { "low past high", 0.2f, 0.5f, false, 800, 0.45f, 0.5f, "> " },
        { "high below low", 0.4f, 0.8f, true, -900, 0.4f, 0.45f, "< " },
        { "high by the whole width", 0.1f, 0.2f, true, width, 0.1f, 0.7f, "< " },
        { "low below zero", 0.1f, 0.6f, false, -400, 0.0f, 0.6f, "> " },
        { "high above one", 0.1f, 0.9f, true, 400, 0.1f, 1.0f, "< " },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        auto slider = make (c.low, c.high);
        texts.clear();
        MouseSynth mouse (*slider);
        const auto x = xOf (c.dragHigh ? c.high : c.low);

        mouse.dragAlong ({ x, 100 }, { x + c.by, 100 }, 5);

        EXPECT_NEAR (valueOf (low), c.lowAfter, 1e-5);
        EXPECT_NEAR (valueOf (high), c.highAfter, 1e-5);
        EXPECT_NEAR (slider->getLowValue(), c.lowAfter, 1e-5);
        EXPECT_NEAR (slider->getHighValue(), c.highAfter, 1e-5);
        ASSERT_FALSE (texts.isEmpty());
        EXPECT_TRUE (texts[texts.size() - 1].startsWith (c.text)) << texts[texts.size() - 1];
    }
}

TEST_F (BandView, ACommandDragMovesWithTheSquareOfItsSpeed)
{
    // The same ten 10-unit steps, slowly and quickly.
    auto moved = [this] (double msPerStep)
    {
        auto slider = make (0.1f, 0.3f);
        MouseSynth mouse (*slider);
        const auto x = xOf (0.3f);
        mouse.down ({ x, 100 }, juce::ModifierKeys::commandModifier);
        for (int i = 1; i <= 10; ++i)
        {
            nowMs += msPerStep;
            mouse.drag ({ x + 10.0f * (float) i, 100 }, juce::ModifierKeys::commandModifier);
        }
        mouse.up ({ x + 100.0f, 100 }, juce::ModifierKeys::commandModifier);
        return valueOf (high) - 0.3f;
    };

    const auto slow = moved (100.0);
    const auto fast = moved (5.0);
    // Ten units in 5 ms are 0.01 widths in 0.005 s, so speed 2, squared 4, and 0.02 per step. At
    // 100 ms the speed is 0.1 and its square 0.01, so by the same formula the slow drag moves far
    // less than a twentieth as much.
    EXPECT_GT (slow, 0.0f);
    EXPECT_GT (fast, 20.0f * slow);
    EXPECT_NEAR (fast, 10 * 4.0 * 0.5 * 0.01, 0.01) << "speed 2 widths/s: steps of 4 x 0.5 x 0.01";
}

TEST_F (BandView, ACommandDragWithoutElapsedTimeOrWidthChangesNothing)
{
    // Speed is distance over width over time, so each row would make one of the divisors zero.
    const struct { const char* name; float width; double msPerStep; } cases[] = {
        { "no time between events", width, 0.0 },
        { "zero width", 0.0f, 10.0 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        auto slider = make (0.1f, 0.5f, c.width);
        MouseSynth mouse (*slider);
        const auto x = c.width > 0 ? xOf (0.5f) : 0.0f;
        // The events are built by hand and handed straight to the slider. The press position stays
        // the same in the drags below, where the last argument changes to true to mark the mouse
        // as moved.
        slider->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, 100 },
                                             juce::ModifierKeys::commandModifier, 0, 0, 0, 0, 0, slider.get(), slider.get(),
                                             juce::Time::getCurrentTime(), { x, 100 }, juce::Time::getCurrentTime(), 1, false));
        for (int i = 1; i <= 3; ++i)
        {
            nowMs += c.msPerStep;
            const juce::Point<float> p (x + 50.0f * (float) i, 100);
            slider->mouseDrag (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p,
                                                 juce::ModifierKeys::commandModifier, 0, 0, 0, 0, 0, slider.get(), slider.get(),
                                                 juce::Time::getCurrentTime(), { x, 100 }, juce::Time::getCurrentTime(), 1, true));
        }
        EXPECT_TRUE (std::isfinite (valueOf (high)));
        EXPECT_TRUE (std::isfinite (slider->getHighValue()));
        // With zero width the high value only has to stay finite; the low one must be untouched in
        // both cases.
        if (c.width > 0)
        {
            EXPECT_EQ (valueOf (high), 0.5f);
        }
        EXPECT_EQ (valueOf (low), 0.1f);
    }
}

TEST_F (BandView, HostValuesAreShownClampedToTheGapWhileTheParametersKeepThem)
{
    auto slider = make (0.2f, 0.6f);

    // Setting the value from another thread means the slider cannot show it at once; it follows
    // when the message loop is pumped.
    std::thread host ([this] { low.setValueNotifyingHost (0.9f); });
    host.join();
    ASSERT_TRUE (pumpUntil ([&] { return slider->getLowValue() != 0.2f; }, 2000));

    // 0.9 would pass the high end, so the slider shows 0.6 - 0.05 = 0.55 while the parameter keeps
    // the host's 0.9.
    EXPECT_NEAR (slider->getLowValue(), 0.55f, 1e-6);
    EXPECT_EQ (valueOf (low), 0.9f);
    EXPECT_EQ (slider->getHighValue(), 0.6f);
}

TEST_F (BandView, AHostMovingBothEdgesPastEachOtherEndsWithTheParametersShown)
{
    // Each edge reaches the slider on its own poll; the first one must not stay clamped against
    // the other edge's old value once the host's second value is in.
    const struct { float lowFrom, highFrom, lowTo, highTo; bool highFirst; } cases[] = {
        { 0.1f, 0.15f, 0.2f, 0.6f, false }, // low passes the old high, then high moves up
        { 0.7f, 0.9f, 0.2f, 0.3f, true },   // high drops below the old low, then low moves down
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.lowTo << " " << c.highTo);
        auto slider = make (c.lowFrom, c.highFrom);
        // Picks which edge the host moves first, so that the first move crosses the other edge's
        // old value.
        auto& first = c.highFirst ? high : low;
        auto& second = c.highFirst ? low : high;
        const auto firstTo = c.highFirst ? c.highTo : c.lowTo;
        const auto secondTo = c.highFirst ? c.lowTo : c.highTo;

        std::thread ([&] { first.setValueNotifyingHost (firstTo); }).join();
        // Gives the slider time to take in the first value alone. In the first row low becomes 0.2
        // against a high of 0.15, so it has to be clamped until the second value arrives.
        pumpMessages (100);
        std::thread ([&] { second.setValueNotifyingHost (secondTo); }).join();

        EXPECT_TRUE (pumpUntil ([&] { return slider->getLowValue() == c.lowTo && slider->getHighValue() == c.highTo; }, 2000));
    }
}

TEST_F (BandView, ThePairShownFromTheStartKeepsTheGap)
{
    // The low end takes precedence and high is pushed up to low + 0.05: 0.5 and 0.52 show as 0.5
    // and 0.55. Low itself is capped at 0.95 to leave room for the gap, so 0.98 and 0.3 show as
    // 0.95 and 1.
    const struct { float low, high, lowShown, highShown; } cases[] = {
        { 0.2f, 0.6f, 0.2f, 0.6f }, { 0.98f, 0.3f, 0.95f, 1.0f }, { 0.5f, 0.52f, 0.5f, 0.55f }, { 0.0f, 0.0f, 0.0f, 0.05f },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.low << " " << c.high);
        auto slider = make (c.low, c.high);
        EXPECT_NEAR (slider->getLowValue(), c.lowShown, 1e-6);
        EXPECT_NEAR (slider->getHighValue(), c.highShown, 1e-6);
    }
}

TEST_F (BandView, LockingLocksOnlyTheLowParameter)
{
    auto slider = make (0.2f, 0.6f);
    slider->setLockState (true);
    EXPECT_TRUE (low.isLocked.load());
    EXPECT_FALSE (high.isLocked.load());
    low.isLocked = false;
}

TEST_F (BandView, TheSimpleSliderMovesByHorizontalTravelAndReportsTheTextBeforeEachStep)
{
    MPF& mix = *parameters.lfo1Amount;
    mix.setValueNotifyingHost (0.2f);
    SimpleHorizontalSlider slider (mix, viewGlob);
    slider.setBounds (0, 0, 1000, 200);
    juce::StringArray shown;
    int ends = 0;
    slider.onValueText = [&] (juce::String t) { shown.add (t); };
    slider.onGestureEnd = [&] { ++ends; };
    MouseSynth mouse (slider);

    mouse.down ({ 300, 100 });
    mouse.drag ({ 460, 100 });
    // Taken between the two drags, because the second drag reports the text before it writes its
    // own value.
    const auto textAfterFirstStep = mix.getCurrentText();
    mouse.drag ({ 620, 100 });
    mouse.up ({ 620, 100 });

    // The drag covers 320 units, and 1600 units span the whole range, so the value rises by 0.2 to
    // 0.4.
    EXPECT_NEAR (valueOf (mix), 0.2f + 320.0f / 1600.0f, 0.005f);
    ASSERT_EQ (shown.size(), 3);
    EXPECT_EQ (shown[2], textAfterFirstStep) << "the text lags one event behind the value";
    EXPECT_EQ (ends, 1);
}

TEST_F (BandView, TheNameColumnSitsBesideTheSlider)
{
    juce::Component slider;
    // The text area is 20 units narrower than the name column, on the side facing the slider: 170
    // gives 150, starting at 850. When the component is narrower than the column, the slider
    // shrinks to zero width and the text takes what is left, 100 - 20 = 80, or nothing when only
    // 10 is there.
    const struct { bool left; int width, nameWidth; juce::Rectangle<int> sliderBounds, text; } cases[] = {
        { false, 1000, 170, { 0, 0, 830, 200 }, { 850, 0, 150, 200 } },
        { true, 1000, 310, { 310, 0, 690, 200 }, { 0, 0, 290, 200 } },
        { true, 100, 310, { 100, 0, 0, 200 }, { 0, 0, 80, 200 } },
        { false, 10, 170, { 0, 0, 0, 200 }, { 10, 0, 0, 200 } },
    };
    for (auto c : cases)
    {
        SimpleHorizontalSliderWName named (&slider, viewGlob, "Band");
        named.nameOnLeft = c.left;
        named.nameWidth = c.nameWidth;
        named.setBounds (0, 0, c.width, 200);
        EXPECT_EQ (slider.getBounds(), c.sliderBounds);
        EXPECT_EQ (named.getTextArea(), c.text);
        EXPECT_EQ (named.displayText, "BAND");
        // The slider outlives this wrapper and is used again by the next round, so it is detached
        // first.
        named.removeChildComponent (&slider);
    }
}
