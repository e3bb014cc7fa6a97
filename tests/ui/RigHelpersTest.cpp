/*
 * Checks the UI test helpers themselves, using small components whose pixels and received events
 * are known beforehand. PaintedImage has to sample by design coordinate at whatever scale it
 * rendered, MouseSynth has to route presses, drags, wheel moves and double clicks through a parent
 * and child, and pumpUntil has to let timers run yet give up on time. The mouse tests share a
 * fixture in which parent and child each log what reaches them, so a wrongly routed event shows up
 * in one log and is absent from the other.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include <vector>

namespace
{
// 400 x 300 design units: blue, with a red square at (100, 50, 100, 100).
struct TwoColourPanel : juce::Component
{
    TwoColourPanel() { setSize (400, 300); }
    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::blue);
        g.setColour (juce::Colours::red);
        g.fillRect (100, 50, 100, 100);
    }
};

struct Recorder : juce::Component
{
    // Values are copied out of the MouseEvent so they can be checked after the callback has
    // returned. Positions are relative to the component that recorded them.
    struct Event
    {
        juce::String kind;
        juce::Point<float> position, downPosition;
        int clicks;
        bool dragged;
    };
    std::vector<Event> events;

    void record (const juce::String& kind, const juce::MouseEvent& e)
    {
        events.push_back ({ kind, e.position, e.mouseDownPosition, e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown() });
    }
    void mouseDown (const juce::MouseEvent& e) override { record ("down", e); }
    void mouseDrag (const juce::MouseEvent& e) override { record ("drag", e); }
    void mouseUp (const juce::MouseEvent& e) override { record ("up", e); }
    void mouseDoubleClick (const juce::MouseEvent& e) override { record ("double", e); }
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override { record ("wheel", e); }

    // Joins the kinds in arrival order, for example "down up", so a single string comparison
    // checks order and count together. An empty log gives an empty string.
    juce::String kinds() const
    {
        juce::StringArray list;
        for (auto& e : events)
            list.add (e.kind);
        return list.joinIntoString (" ");
    }
};

// A parent with one child at (100, 100, 200, 100), both recording.
struct MouseFixture
{
    // The child is declared last and so destroyed first, while the parent it has to be removed
    // from still exists.
    Recorder parent, child;
    MouseFixture()
    {
        parent.setSize (400, 400);
        child.setBounds (100, 100, 200, 100);
        parent.addAndMakeVisible (child);
    }
};
}

TEST (PaintedImage, SamplesAtDesignCoordinatesAtAnyScale)
{
    TwoColourPanel panel;
    struct Case
    {
        float scale;
        juce::Point<int> imageSize;
    };
    // At 0.175 the height is 300 * 0.175 = 52.5, which is expected as 53 pixels; the other sizes
    // come out whole.
    for (const auto& c : { Case { 0.175f, { 70, 53 } }, Case { 0.5f, { 200, 150 } }, Case { 1.0f, { 400, 300 } }, Case { 2.0f, { 800, 600 } } })
    {
        SCOPED_TRACE (c.scale);
        const PaintedImage painted (panel, c.scale);
        EXPECT_EQ (painted.getImage().getWidth(), c.imageSize.x);
        EXPECT_EQ (painted.getImage().getHeight(), c.imageSize.y);
        EXPECT_EQ (painted.at (150.0f, 100.0f), juce::Colours::red);
        EXPECT_EQ (painted.at (20.0f, 20.0f), juce::Colours::blue);
        EXPECT_EQ (painted.at (390.0f, 290.0f), juce::Colours::blue);
        // Points beyond the 400-unit width, or left of zero, read as transparent instead of
        // repeating the nearest edge pixel.
        EXPECT_EQ (painted.at (401.0f, 100.0f), juce::Colours::transparentBlack);
        EXPECT_EQ (painted.at (-1.0f, 100.0f), juce::Colours::transparentBlack);
    }
}

TEST (MouseSynth, EventsReachTheChildUnderThePointInItsOwnCoordinates)
{
    struct Case
    {
        juce::Point<float> point;
        bool onChild;
        juce::Point<float> local;
    };
    // The child covers x 100 to 299 and y 100 to 199, its far edges being exclusive: (299, 199) is
    // its last point and maps to (199, 99), while (300, 200) already belongs to the parent.
    for (const auto& c : { Case { { 150, 120 }, true, { 50, 20 } }, Case { { 50, 50 }, false, { 50, 50 } },
                           Case { { 299, 199 }, true, { 199, 99 } }, Case { { 300, 200 }, false, { 300, 200 } } })
    {
        SCOPED_TRACE (c.point.toString());
        MouseFixture f;
        MouseSynth mouse (f.parent);
        mouse.click (c.point);

        auto& receiver = c.onChild ? f.child : f.parent;
        auto& other = c.onChild ? f.parent : f.child;
        EXPECT_EQ (receiver.kinds(), "down up");
        EXPECT_TRUE (other.events.empty());
        ASSERT_EQ (receiver.events.size(), 2u);
        EXPECT_EQ (receiver.events[0].position, c.local);
        EXPECT_EQ (receiver.events[0].clicks, 1);
    }
}

TEST (MouseSynth, ADragStaysWithThePressedComponentAndKnowsWhereItStarted)
{
    MouseFixture f;
    MouseSynth mouse (f.parent);
    // Four steps give four drag events between press and release. The end point lies outside the
    // child, yet is still reported in its coordinates: 390 - 100 = 290 on both axes.
    mouse.dragAlong ({ 150, 120 }, { 390, 390 }, 4);

    EXPECT_EQ (f.child.kinds(), "down drag drag drag drag up");
    EXPECT_TRUE (f.parent.events.empty());
    const auto& last = f.child.events.back();
    EXPECT_EQ (last.position, juce::Point<float> (290, 290));
    EXPECT_EQ (last.downPosition, juce::Point<float> (50, 20));
    EXPECT_TRUE (last.dragged);
    EXPECT_FALSE (f.child.events[0].dragged);
}

TEST (MouseSynth, HiddenChildrenLetEventsThroughAndDoubleClicksCountTwo)
{
    MouseFixture f;
    MouseSynth mouse (f.parent);
    mouse.doubleClick ({ 150, 120 });
    // The double-click event follows the second release, so it is the last one logged and carries
    // the count of two.
    EXPECT_EQ (f.child.kinds(), "down up down up double");
    EXPECT_EQ (f.child.events.back().clicks, 2);

    f.child.events.clear();
    f.child.setVisible (false);
    mouse.click ({ 160, 130 });
    mouse.wheel ({ 160, 130 }, 0.25f);
    EXPECT_TRUE (f.child.events.empty());
    EXPECT_EQ (f.parent.kinds(), "down up wheel");
    EXPECT_EQ (f.parent.events[0].clicks, 1) << "a press elsewhere starts a new count";
}

TEST (MessagePump, WaitsForTimersAndGivesUpAtTheTimeout)
{
    bool fired = false;
    // The timer callback is delivered on the message thread, so it can run only while pumpUntil
    // dispatches messages. The 5000 ms is an upper limit, not a fixed wait.
    juce::Timer::callAfterDelay (30, [&fired] { fired = true; });
    EXPECT_TRUE (pumpUntil ([&fired] { return fired; }, 5000));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (pumpUntil ([] { return false; }, 100));
    // Unsigned subtraction keeps the elapsed time right even if the 32-bit millisecond counter
    // wraps between the two readings.
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 100u);
}
