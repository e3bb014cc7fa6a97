/*
 * Follows values both ways between a juce::AudioParameterFloat and a PolledParameterAttachment:
 * widget writes go out through the attachment and are seen by a ParameterRecorder, and host
 * changes come back through its callback into a list. A change made on the message thread must
 * arrive before the setter returns. One made on another thread waits until the shared poller's
 * timer, or an open ViewGlob's tick, hands it over. Tests therefore join the host thread first,
 * check that nothing has come, and only then run the message loop.
 */
#include <gtest/gtest.h>

#include "core/DummyProcessor.h"
#include "core/Parameters.h"
#include "core/TimeInfo.h"
#include "toolkit/ViewGlob.h"
#include "tests/support/ParameterRecorder.h"
#include "toolkit/PolledParameterAttachment.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace
{
// Runs the message loop in 10 ms slices, so timers can fire on this thread, and gives up after 5
// seconds.
bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Asked once more, so a condition met during the last slice still counts and a timeout returns
    // false.
    return condition();
}

// A parameter in real units (-24..24), adopted by a processor so that it can run gestures.
struct BoundParameter : ::testing::Test
{
    BoundParameter()
    {
        auto owned = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "gain", 1 }, "Gain",
                                                                  juce::NormalisableRange<float> (-24.0f, 24.0f), 0.0f);
        // The raw pointer is taken before release() empties the unique_ptr; from addParameter on,
        // the processor owns the parameter.
        parameter = owned.get();
        processor.addParameter (owned.release());
        parameter->addListener (&recorder);
    }

    // Members go in reverse order, so the recorder dies before the processor and its parameter;
    // unhooking it here keeps the parameter from holding a dead listener.
    ~BoundParameter() override { parameter->removeListener (&recorder); }

    tovo::DummyProcessor processor;
    juce::AudioParameterFloat* parameter = nullptr;
    ParameterRecorder recorder;
    std::vector<float> delivered;
    // Appends every callback, so the size of delivered counts hand-overs and back() is the latest.
    std::function<void (float)> record = [this] (float v) { delivered.push_back (v); };
};
} // namespace

TEST_F (BoundParameter, WidgetWritesRunGesturesLikeTheStockAttachment)
{
    struct Case
    {
        const char* name;
        std::function<void (PolledParameterAttachment&)> write;
        // True marks a gesture's start and false its end; an empty list means that no gesture ran.
        std::vector<bool> gestures;
        int valueChanges;
        float finalValue;
    };

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The drag writes 6, 6 and -6 from 0: the repeated 6 changes nothing, which leaves two changes
    // inside one gesture.
    const Case cases[] = {
        { "complete gesture", [] (auto& a) { a.setValueAsCompleteGesture (12.0f); }, { true, false }, 1, 12.0f },
        { "complete gesture to the same value", [] (auto& a) { a.setValueAsCompleteGesture (0.0f); }, {}, 0, 0.0f },
        { "drag", [] (auto& a) { a.beginGesture(); a.setValueAsPartOfGesture (6.0f); a.setValueAsPartOfGesture (6.0f);
                                  a.setValueAsPartOfGesture (-6.0f); a.endGesture(); }, { true, false }, 2, -6.0f },
        { "not a number", [nan] (auto& a) { a.setValueAsCompleteGesture (nan); a.setValueAsPartOfGesture (nan); }, {}, 0, 0.0f },
        { "infinity", [] (auto& a) { a.setValueAsCompleteGesture (std::numeric_limits<float>::infinity()); }, {}, 0, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        *parameter = 0.0f;
        // Cleared after the reset to 0, because that assignment notifies the recorder when the
        // last case left another value, such as 12. Assigning in place keeps the recorder's
        // address, so it stays registered.
        recorder = {};
        PolledParameterAttachment attachment (*parameter, record);

        c.write (attachment);

        EXPECT_EQ (recorder.gestures, c.gestures);
        EXPECT_EQ (recorder.valueChanges, c.valueChanges);
        EXPECT_FLOAT_EQ (parameter->get(), c.finalValue);
    }
}

TEST_F (BoundParameter, EachGestureStartsAnUndoTransaction)
{
    struct Step : juce::UndoableAction
    {
        // The counter goes up on perform and down on undo, so it shows how many steps are in
        // effect.
        explicit Step (int& c) : count (c) {}
        bool perform() override { ++count; return true; }
        bool undo() override { --count; return true; }
        int& count;
    };

    int steps = 0;
    juce::UndoManager undo;
    PolledParameterAttachment attachment (*parameter, record, &undo);

    undo.perform (new Step (steps));
    attachment.beginGesture();
    undo.perform (new Step (steps));
    attachment.endGesture();
    ASSERT_EQ (steps, 2);

    // One undo() reverts one whole transaction: 2 becomes 1 here, but would become 0 had both
    // steps shared a transaction.
    undo.undo();
    EXPECT_EQ (steps, 1) << "the step made during the gesture is a transaction of its own";
}

TEST_F (BoundParameter, ChangesOnTheMessageThreadArriveAtOnceAndOthersAtThePollersTick)
{
    PolledParameterAttachment attachment (*parameter, record);

    attachment.sendInitialUpdate();
    ASSERT_EQ (delivered, std::vector<float> { 0.0f });

    // 12 in -24..24 is (12 + 24) / 48 = 0.75 normalised. No message loop runs before the next
    // check, so the callback must come from within this call.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (12.0f));
    ASSERT_EQ (delivered.size(), 2u);
    EXPECT_FLOAT_EQ (delivered.back(), 12.0f);

    std::thread host ([this]
    {
        for (float v : { 0.1f, 0.2f, 0.75f })
            parameter->setValueNotifyingHost (v);
    });
    host.join();

    EXPECT_EQ (delivered.size(), 2u) << "nothing is called on the host's thread";
    // The last host value, 0.75, is again 12, which was already delivered; the count of 3 is what
    // proves the hand-over.
    ASSERT_TRUE (pumpUntil ([&] { return delivered.size() == 3; }));
    EXPECT_FLOAT_EQ (delivered.back(), 12.0f) << "only the latest value is handed over";

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (delivered.size(), 3u) << "a change is handed over once";
}

TEST_F (BoundParameter, WhileAViewIsOpenItsClockHandsOverChangesInPlaceOfThePollersOwnTimer)
{
    // Shares the one poller that the attachment uses, so its timer can be observed from here.
    juce::SharedResourcePointer<ParameterAttachmentPoller> poller;
    PolledParameterAttachment attachment (*parameter, record);
    EXPECT_TRUE (poller->isRunningOwnTimer());

    {
        TimeInfo timeInfo;
        Parameters parameters { timeInfo };
        ViewGlob view { parameters };
        EXPECT_FALSE (poller->isRunningOwnTimer()) << "one timer per window: the view's clock";

        std::thread host ([this] { parameter->setValueNotifyingHost (0.75f); });
        host.join();
        // Ticked by hand with no message loop running, so the single delivery can only come from
        // this call.
        view.tick();
        ASSERT_EQ (delivered.size(), 1u);
        EXPECT_FLOAT_EQ (delivered.back(), 12.0f);
        EXPECT_EQ (view.getTicksPerSecond(), ViewGlob::animatingTicksPerSecond) << "a change keeps the clock quick";
    }

    EXPECT_TRUE (poller->isRunningOwnTimer()) << "with the view gone, attachments are still served";
}

TEST_F (BoundParameter, HostValuesOutsideTheRangeReachTheWidgetClamped)
{
    PolledParameterAttachment attachment (*parameter, record);

    for (float hostValue : { std::numeric_limits<float>::quiet_NaN(), -3.0f, 7.0f })
    {
        delivered.clear();
        // Sends the raw value to the listeners without storing it in the parameter. Unclamped, -3
        // would map to -24 - 3 * 48 = -168 and 7 to 312.
        std::thread host ([&] { parameter->sendValueChangedMessageToListeners (hostValue); });
        host.join();

        ASSERT_TRUE (pumpUntil ([&] { return ! delivered.empty(); }));
        EXPECT_TRUE (std::isfinite (delivered.back()));
        EXPECT_GE (delivered.back(), -24.0f);
        EXPECT_LE (delivered.back(), 24.0f);
    }
}

TEST_F (BoundParameter, NothingArrivesAfterTheAttachmentIsGone)
{
    auto attachment = std::make_unique<PolledParameterAttachment> (*parameter, record);

    std::thread host ([this] { parameter->setValueNotifyingHost (0.9f); });
    host.join();
    // The change to 0.9 is still pending here, as the loop has not run since; the pumping below
    // gives the poller time to deliver it wrongly.
    attachment.reset();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (delivered.empty());
}
