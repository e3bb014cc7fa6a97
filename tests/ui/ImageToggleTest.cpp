/*
 * Checks a button that shows one of two pictures for a bool parameter and keeps the two in step. A
 * click must flip the parameter inside one begin and end gesture, while a host change must move
 * the button without being written back. The pictures are flat colours, so one painted pixel tells
 * which is shown.
 */
#include <gtest/gtest.h>

#include "tests/support/ParameterRecorder.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include "core/DummyProcessor.h"
#include "toolkit/ImageToggle.h"

#include <thread>

namespace
{
juce::Image solid (juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    image.clear (image.getBounds(), colour);
    return image;
}

const juce::Colour onColour { 40, 200, 90 };
const juce::Colour offColour { 200, 40, 60 };

struct ImageToggleFixture : ::testing::Test
{
    ImageToggleFixture()
    {
        // The processor takes ownership of the parameter, and the raw pointer stays valid for as
        // long as the processor lives. The toggle is declared after the processor, so it goes
        // first, while its parameter still exists.
        auto owned = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "switch", 1 }, "Switch", false);
        parameter = owned.get();
        processor.addParameter (owned.release());
        toggle = std::make_unique<ImageToggle> (solid (onColour), solid (offColour), *parameter);
        toggle->setBounds (0, 0, 200, 100);
        toggle->setVisible (true);
    }

    juce::Colour shown() const { return PaintedImage (*toggle, 1.0f).at (100, 50); }

    tovo::DummyProcessor processor;
    juce::AudioParameterBool* parameter = nullptr;
    std::unique_ptr<ImageToggle> toggle;
};
} // namespace

TEST_F (ImageToggleFixture, ShowsThePictureOfTheParameterItIsBuiltWith)
{
    EXPECT_LE (channelDistance (shown(), offColour), 2);

    *parameter = true;
    // Built after the parameter turned true, so it has to read the state at construction; no
    // change follows that could correct it.
    ImageToggle second (solid (onColour), solid (offColour), *parameter);
    second.setBounds (0, 0, 20, 20);
    EXPECT_LE (channelDistance (PaintedImage (second, 1.0f).at (10, 10), onColour), 2);
}

TEST_F (ImageToggleFixture, FollowsTheParameterWhenTheHostChangesIt)
{
    // A change from another thread reaches the button through the message loop, hence the pumping
    // below.
    std::thread host ([this] { parameter->setValueNotifyingHost (1.0f); });
    host.join();

    ASSERT_TRUE (pumpUntil ([&] { return toggle->getToggleState(); }));
    EXPECT_LE (channelDistance (shown(), onColour), 2);

    parameter->setValueNotifyingHost (0.0f); // on the message thread: at once
    EXPECT_LE (channelDistance (shown(), offColour), 2);
}

TEST_F (ImageToggleFixture, AClickFlipsItAndWritesTheParameterAsOneGesture)
{
    ParameterRecorder recorder;
    parameter->addListener (&recorder);
    MouseSynth mouse (*toggle);

    mouse.click ({ 100, 50 });
    EXPECT_TRUE (parameter->get());
    // True marks the start of a gesture and false its end, so a second click brings the list to
    // four.
    EXPECT_EQ (recorder.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (recorder.valueChanges, 1);
    EXPECT_LE (channelDistance (shown(), onColour), 2);

    mouse.click ({ 100, 50 });
    EXPECT_FALSE (parameter->get());
    EXPECT_EQ (recorder.gestures.size(), 4u);

    // The recorder is local and the parameter outlives it, so it must be unregistered.
    parameter->removeListener (&recorder);
}

TEST_F (ImageToggleFixture, AHostChangeIsNotWrittenBackAsAGesture)
{
    ParameterRecorder recorder;
    parameter->addListener (&recorder);
    int clicksHeard = 0;
    toggle->onClick = [&] { ++clicksHeard; };

    parameter->setValueNotifyingHost (1.0f);

    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_EQ (clicksHeard, 1) << "listeners of the button hear the change";
    EXPECT_TRUE (recorder.gestures.empty());
    // The single change is the host's own call; a write back from the button would add a gesture.
    EXPECT_EQ (recorder.valueChanges, 1);
    parameter->removeListener (&recorder);
}
