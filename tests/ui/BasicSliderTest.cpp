/*
 * Follows a parameter's value into a BasicSlider and back: changes from another thread reach the
 * text through a shared poller, and a drag writes to the parameter. The remaining tests cover
 * drops by screen position and the two looks as painted. Tests run on the message thread, so a
 * cross-thread change stays unseen by the field until a test ticks the poller or pumps messages.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"
#include "tests/ui/support/WidgetFixture.h"

#include "toolkit/BasicSlider.h"
#include "toolkit/ParameterAttachmentPoller.h"

#include <memory>
#include <thread>

namespace
{
struct FieldView : WidgetFixture
{
    MPF& parameter = *parameters.lfo1Amount;

    float value() const { return valueOf (parameter); }

    // As host automation does: the change arrives on a thread of its own.
    void setFromAnotherThread (float v)
    {
        std::thread automation ([&] { parameter.setValueNotifyingHost (v); });
        // Joining here means the value is already set when the caller goes on, and no message can
        // be handled in between.
        automation.join();
    }
};
} // namespace

TEST_F (FieldView, AChangeFromAnotherThreadReachesTheTextOnThePollersNextTick)
{
    parameter.setValueNotifyingHost (0.1f);
    BasicSlider field (parameter, viewGlob, "Amount");
    ASSERT_EQ (field.getValueText(), parameter.getCurrentText());
    const auto before = field.getValueText();

    setFromAnotherThread (0.8f);
    EXPECT_EQ (field.getValueText(), before) << "nothing is done on the automating thread";

    // One tick of the shared poller is all it takes; counted in ticks, not wall time, so a loaded
    // machine cannot fail it.
    juce::SharedResourcePointer<ParameterAttachmentPoller>()->deliverPendingChanges();
    EXPECT_EQ (field.getValueText(), parameter.getCurrentText());
    ASSERT_TRUE (pumpUntil ([&] { return field.getValueText() == parameter.getCurrentText(); }, 2000));
    EXPECT_NE (field.getValueText(), before);
    // An exact comparison: the slider must hold 0.8f itself, not a value rounded to some step.
    EXPECT_EQ (field.getSlider().getValue(), 0.8f);
}

TEST_F (FieldView, AChangeArrivingAfterTheFieldIsGoneDoesNothing)
{
    auto field = std::make_unique<BasicSlider> (parameter, viewGlob, "Amount");
    // The thread keeps writing while the field is destroyed, so changes can land before, during
    // and after its destructor. The loop writes only tenths, so the 0.25 set later can't be
    // mistaken for one of them.
    std::thread automation ([&] { for (int i = 0; i < 200; ++i) parameter.setValueNotifyingHost ((float) (i % 10) / 10.0f); });
    field.reset();
    automation.join();
    setFromAnotherThread (0.25f);
    pumpMessages (100);
    EXPECT_EQ (value(), 0.25f);
}

TEST_F (FieldView, AVerticalDragChangesTheParameterInOneGesture)
{
    parameter.setValueNotifyingHost (0.2f);
    BasicSlider field (parameter, viewGlob, "Amount");
    field.setBounds (0, 0, 932, 224);
    MouseSynth mouse (field);

    mouse.dragAlong ({ 466, 200 }, { 466, 40 }, 4);

    // Full travel takes 1600 units, so moving up by 160 adds 0.1 and ends near 0.3.
    EXPECT_NEAR (value(), 0.2f + 160.0f / 1600.0f, 0.005f);
    EXPECT_EQ (field.getValueText(), parameter.getCurrentText());
}

TEST_F (FieldView, DropsCountOnlyOnAShowingFieldUnderThePoint)
{
    juce::Component window;
    window.setBounds (0, 0, 2000, 600);
    BasicSlider field (parameter, viewGlob, "Amount");
    window.addAndMakeVisible (field);
    field.setBounds (100, 100, 932, 224);
    window.addToDesktop (0);
    window.setVisible (true);
    const auto inside = field.getScreenBounds().getCentre();
    const auto outside = field.getScreenBounds().getBottomRight() + juce::Point<int> (20, 20);
    const int source = 4; // Macro 1

    // Unlike BasicKnob, a field under a hidden parent refuses the drop. The accepted drop comes
    // last because its link remains on the parameter.
    const struct { const char* name; bool windowVisible; juce::Point<int> point; size_t links; } cases[] = {
        { "outside the field", true, outside, 0 },
        { "hidden parent", false, inside, 0 },
        { "inside", true, inside, 1 },
    };
    for (auto c : cases)
    {
        SCOPED_TRACE (c.name);
        window.setVisible (c.windowVisible);
        viewGlob.modUX.modulationDropped (source, c.point);
        EXPECT_EQ (parameter.getInterLinks().size(), c.links);
    }
    window.removeFromDesktop();
}

TEST_F (FieldView, FancyModeShowsTheBackgroundFromTheNextRepaintAndFollowsTheTheme)
{
    BasicSlider field (parameter, viewGlob, "Amount");
    field.setBounds (0, 0, 932, 224);
    // The point (3, 112) is on the left edge at half height, where the plain look has its frame
    // and the fancy look its background.
    const auto frame = PaintedImage (field, 1.0f).at (3, 112);
    EXPECT_EQ (frame, juce::Colours::black) << "the plain look's frame";

    field.setToFancyMode();
    viewGlob.setCurrentTheme (MyAssets::Theme::Light);
    const auto light = PaintedImage (field, 1.0f).at (3, 112);
    viewGlob.setCurrentTheme (MyAssets::Theme::Dark);
    const auto dark = PaintedImage (field, 1.0f).at (3, 112);

    EXPECT_NE (light, juce::Colours::black);
    EXPECT_NE (light, dark);
}
