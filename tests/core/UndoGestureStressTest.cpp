// Gestures ending on several threads at once while the message thread undoes and redoes: the
// thread-sanitised build runs this too, so any unsynchronised hand-over is reported.
#include <gtest/gtest.h>

#include "core/DummyProcessor.h"
#include "core/MyUndoManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <thread>

TEST (UndoGestureStress, GesturesFromManyThreadsReachTheHistoryWhileItIsUsed)
{
    tovo::DummyProcessor host;
    std::vector<juce::AudioParameterFloat*> knobs;
    for (int i = 0; i < 4; ++i)
    {
        auto* knob = new juce::AudioParameterFloat (juce::ParameterID { "knob" + juce::String (i), 1 }, "knob", 0.0f, 1.0f, 0.5f);
        host.addParameter (knob);
        knobs.push_back (knob);
    }

    MyUndoManager history;
    for (auto* knob : knobs)
        history.addParameter (knob);

    // On a loaded machine the automation threads may barely run in a fixed time: the history is
    // used until each of them has ended enough gestures to fill it on its own.
    std::atomic<bool> stop { false };
    std::array<std::atomic<int>, 3> gesturesEnded {};
    std::vector<std::thread> automation;
    for (size_t t = 0; t < 3; ++t)
    {
        automation.emplace_back ([&, t]
        {
            auto& knob = *knobs[t];
            for (int i = 0; ! stop.load(); ++i)
            {
                knob.beginChangeGesture();
                knob.setValueNotifyingHost ((float) (i % 100) / 100.0f);
                knob.endChangeGesture();
                ++gesturesEnded[t];
            }
        });
    }

    const auto until = juce::Time::getMillisecondCounter() + 300;
    int rounds = 0;
    const auto everyThreadFilledTheHistory = [&]
    {
        return std::all_of (gesturesEnded.begin(), gesturesEnded.end(), [] (const auto& ended) { return ended.load() >= 20; });
    };
    while (juce::Time::getMillisecondCounter() < until || rounds < 50 || ! everyThreadFilledTheHistory())
    {
        // Always a change: a gesture that changes nothing is no step, and the undo below would
        // then take back an older step each time, emptying the history.
        knobs[3]->beginChangeGesture();
        knobs[3]->setValueNotifyingHost (knobs[3]->get() < 0.5f ? 0.1f * (float) (5 + rounds % 5) : 0.1f * (float) (rounds % 5));
        knobs[3]->endChangeGesture();
        history.undo();
        history.redo();
        history.undo();
        EXPECT_LE (history.getNumSteps(), 14);
        ++rounds;
    }

    stop = true;
    for (auto& thread : automation)
        thread.join();

    EXPECT_EQ (history.getNumSteps(), 14);
    EXPECT_TRUE (history.debug().startsWith ("UNDO MANAGER TRACE"));
}

// Automation on another thread can fill the queue of finished gestures before the message
// thread next looks at it; the user's own gesture, ended on the message thread, is still the
// step an undo then takes back.
TEST (UndoGestureStress, AGestureOnTheMessageThreadIsRecordedWhenOtherThreadsHaveFilledTheQueue)
{
    tovo::DummyProcessor host;
    auto* automated = new juce::AudioParameterFloat (juce::ParameterID { "automated", 1 }, "automated", 0.0f, 1.0f, 0.5f);
    auto* knob = new juce::AudioParameterFloat (juce::ParameterID { "knob", 1 }, "knob", 0.0f, 1.0f, 0.5f);
    host.addParameter (automated);
    host.addParameter (knob);

    MyUndoManager history;
    history.addParameter (automated);
    history.addParameter (knob);

    std::thread ([automated]
    {
        for (int i = 0; i < (int) ParameterGestureQueue::capacity + 10; ++i)
        {
            automated->beginChangeGesture();
            automated->setValueNotifyingHost ((float) (i % 100) / 100.0f);
            automated->endChangeGesture();
        }
    }).join();

    knob->beginChangeGesture();
    knob->setValueNotifyingHost (0.9f);
    knob->endChangeGesture();
    const auto automatedAfter = automated->get();

    history.undo();
    EXPECT_FLOAT_EQ (knob->get(), 0.5f);
    EXPECT_FLOAT_EQ (automated->get(), automatedAfter);
}
