// The parameter controls while a host automates their parameters: the audio thread renders and
// moves the parameters, the message thread polls them into the controls, paints the controls
// and makes changes of its own through them, as a user does. Also built with ThreadSanitizer
// (scripts/test.sh), where any data race fails the run. The frame knob is built without
// artwork (a folder with no frames), which that build does not have.
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/TestSignals.h"
#include "tests/ui/support/MessagePump.h"
#include "toolkit/AnimatedKnob.h"
#include "toolkit/BasicKnob.h"
#include "toolkit/BasicSlider.h"
#include "toolkit/BiParameterHorizontalSlider.h"
#include "toolkit/SimpleHorizontalSlider.h"
#include "toolkit/ViewGlob.h"

#include <atomic>
#include <thread>

namespace
{
void paint (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, false);
}

float valueOf (const MPF& parameter) { return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue(); }
} // namespace

TEST (WidgetAutomation, HostAutomationOnTheAudioThreadWhileTheControlsPollPaintAndChangeIsSafe)
{
    GranularEffectAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto& p = processor.parameters;

    juce::TemporaryFile emptyFolder;
    ASSERT_TRUE (emptyFolder.getFile().createDirectory());

    ViewGlob viewGlob { p };
    AnimatedKnob knob (*p.rateHz, viewGlob, emptyFolder.getFile(), nullptr, nullptr);
    SimpleHorizontalSlider mix (*p.wetMix, viewGlob);
    BiParameterHorizontalSlider band (*p.bandsplitLowCutoff, *p.bandsplitHighCutoff, viewGlob);
    BasicKnob compactKnob (*p.lfo1Amount, viewGlob, nullptr);
    BasicSlider field (*p.macro1Amount, viewGlob, "Macro 1");

    knob.setBounds (0, 0, 120, 150);
    mix.setBounds (0, 0, 400, 40);
    band.setBounds (0, 0, 400, 40);
    compactKnob.setBounds (0, 0, 80, 100);
    field.setBounds (0, 0, 200, 50);

    // The host's side: knob, Mix, both band edges and the field from the audio thread; the
    // compact knob's parameter from the message thread, as a user's drag would.
    MPF* automated[] = { p.rateHz, p.wetMix, p.bandsplitLowCutoff, p.bandsplitHighCutoff, p.macro1Amount };

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    int nonFinite = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int i = 0; ! stop.load(); ++i)
        {
            for (size_t k = 0; k < std::size (automated); ++k)
                automated[k]->setValueNotifyingHost ((float) ((i * 7 + (int) k * 13) % 101) / 100.0f);
            testsignals::fillNoise (buffer, (uint32_t) i + 1);
            processor.processBlock (buffer, midi);
            if (! testsignals::allFinite (buffer))
                ++nonFinite;
            ++blocks;
        }
    });

    juce::Random random (11);
    constexpr int rounds = 60;
    for (int round = 0; round < rounds; ++round)
    {
        // The poller's ticks deliver whatever the host left in the controls.
        pumpMessages (5);

        for (juce::Component* control : { (juce::Component*) &knob, (juce::Component*) &mix, (juce::Component*) &band,
                                          (juce::Component*) &compactKnob, (juce::Component*) &field })
            paint (*control);

        EXPECT_LE (band.getLowValue() + 0.05f, band.getHighValue() + 1.0e-6f);
        compactKnob.getSlider().setValue (random.nextFloat(), juce::sendNotificationSync);
        if (round % 4 == 0)
            mix.setValue (random.nextFloat(), juce::sendNotificationSync);
    }

    while (blocks.load() < 50)
        std::this_thread::yield();
    stop = true;
    audio.join();
    EXPECT_EQ (nonFinite, 0);

    // The last host values reach every control.
    std::thread host ([&]
    {
        p.rateHz->setValueNotifyingHost (0.25f);
        p.wetMix->setValueNotifyingHost (0.75f);
        p.bandsplitLowCutoff->setValueNotifyingHost (0.2f);
        p.bandsplitHighCutoff->setValueNotifyingHost (0.6f);
        p.macro1Amount->setValueNotifyingHost (0.4f);
    });
    host.join();

    EXPECT_TRUE (pumpUntil ([&]
    {
        return knob.getValue() == valueOf (*p.rateHz) && mix.getValue() == valueOf (*p.wetMix)
               && band.getLowValue() == 0.2f && band.getHighValue() == 0.6f
               && field.getValueText() == p.macro1Amount->getCurrentText();
    }));
    EXPECT_FLOAT_EQ ((float) knob.getValue(), 0.25f);
    EXPECT_FLOAT_EQ ((float) mix.getValue(), 0.75f);
}
