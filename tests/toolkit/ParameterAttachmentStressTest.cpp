// Host changes on several threads while the message thread builds, uses and destroys bound
// widgets: the thread-sanitised build runs this too, so any unsynchronised hand-over is
// reported. Afterwards every widget shows the parameter's final value.
#include <gtest/gtest.h>

#include "core/DummyProcessor.h"
#include "toolkit/PolledParameterAttachment.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

TEST (ParameterAttachmentStress, WidgetsEndOnTheLastValueWhateverThreadsChangedIt)
{
    tovo::DummyProcessor host;
    auto* parameter = new juce::AudioParameterFloat (juce::ParameterID { "amount", 1 }, "Amount", 0.0f, 100.0f, 50.0f);
    host.addParameter (parameter);

    float shownByLongLived = -1.0f;
    PolledParameterAttachment longLived (*parameter, [&] (float v) { shownByLongLived = v; });

    std::atomic<bool> stop { false };
    std::vector<std::thread> hosts;
    for (int t = 0; t < 2; ++t)
        hosts.emplace_back ([&, t]
        {
            for (int i = 0; ! stop.load(); ++i)
                parameter->setValueNotifyingHost ((float) ((i * 7 + t * 13) % 101) / 100.0f);
        });

    for (int round = 0; round < 150; ++round)
    {
        float shown = -1.0f;
        auto widget = std::make_unique<PolledParameterAttachment> (*parameter, [&] (float v) { shown = v; });
        widget->sendInitialUpdate();
        if (round % 3 == 0)
            widget->setValueAsCompleteGesture ((float) (round % 100));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        EXPECT_GE (shown, 0.0f);
        EXPECT_LE (shown, 100.0f);
    }

    stop.store (true);
    for (auto& h : hosts)
        h.join();

    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (shownByLongLived != parameter->get() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_FLOAT_EQ (shownByLongLived, parameter->get());
}
