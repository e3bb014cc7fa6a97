// Widgets bound to host parameters add nothing to the audio thread: a host automating a
// parameter calls its listeners there, and a bound widget may only store the value for the
// message thread. The cost of a host change is measured on a thread marked as the audio thread,
// with and without widgets bound; JUCE's own listener lock is in both.
#include <gtest/gtest.h>

#include "tests/alloc/AudioThreadGuard.h"

#include "core/PluginProcessor.h"
#include "toolkit/ImageToggle.h"

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
constexpr int hostChanges = 200;

// What `hostChanges` automation steps (alternating off and on, ending on `lastValue`) cost on
// the audio thread.
audioguard::Counts automateOnAudioThread (juce::AudioProcessorParameter& parameter, float lastValue)
{
    audioguard::reset();

    std::thread audio ([&]
    {
        const audioguard::ScopedAudioThread marked;
        for (int i = hostChanges - 1; i >= 0; --i)
            parameter.setValueNotifyingHost ((i % 2 == 0) ? lastValue : 1.0f - lastValue);
    });
    audio.join();

    return audioguard::counts();
}

bool pumpUntil (const std::function<bool()>& condition)
{
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (! condition() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return condition();
}

juce::Image solid (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 4, 4, true);
    image.clear (image.getBounds(), colour);
    return image;
}

struct Binding
{
    const char* name;
    int toggles;
};
} // namespace

TEST (WidgetBindingGuard, BoundTogglesAddNoAllocationNorLockToHostAutomation)
{
    GranularEffectAudioProcessor processor;
    auto& parameter = *processor.parameters.pingPong;

    const auto baseline = automateOnAudioThread (parameter, 0.0f);

    const Binding bindings[] = { { "one image toggle", 1 }, { "three image toggles", 3 } };

    for (const auto& binding : bindings)
    {
        SCOPED_TRACE (binding.name);
        parameter.setValueNotifyingHost (0.0f);

        std::vector<std::unique_ptr<ImageToggle>> toggles;
        for (int i = 0; i < binding.toggles; ++i)
            toggles.push_back (std::make_unique<ImageToggle> (solid (juce::Colours::white), solid (juce::Colours::black), parameter));

        const auto withToggles = automateOnAudioThread (parameter, 1.0f);
        EXPECT_EQ (audioguard::describe (withToggles), audioguard::describe (baseline));

        // The change waits for the message thread's poller.
        for (auto& toggle : toggles)
            EXPECT_FALSE (toggle->getToggleState());

        EXPECT_TRUE (pumpUntil ([&] { for (auto& t : toggles) if (! t->getToggleState()) return false; return true; }));
    }
}

// The fixture sees what it is there to see: JUCE's stock attachment posts a message from the
// audio thread, under the message queue's lock.
TEST (WidgetBindingGuard, StockButtonAttachmentIsSeenPostingFromTheAudioThread)
{
    GranularEffectAudioProcessor processor;
    auto& parameter = *processor.parameters.pingPong;

    const auto baseline = automateOnAudioThread (parameter, 0.0f);

    juce::ToggleButton button;
    juce::ButtonParameterAttachment stock (parameter, button);
    const auto withStock = automateOnAudioThread (parameter, 1.0f);

    EXPECT_GT (withStock[audioguard::mutexLockCall], baseline[audioguard::mutexLockCall])
        << "stock: " << audioguard::describe (withStock) << "; none bound: " << audioguard::describe (baseline);
}
