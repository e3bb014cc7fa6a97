#include <gtest/gtest.h>

#include "tests/ui/support/HasDisplay.h"
#include "tests/ui/support/MessagePump.h"

#include "core/PluginProcessor.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <memory>

namespace
{
// Input as the X server gets it from a pointer (xdotool's test extension); returns once the server
// has taken it, because the last command waits for the server's answer.
bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    command.addArray ({ "getmouselocation" });
    juce::ChildProcess process;
    return process.start (command, juce::ChildProcess::wantStdOut) && process.waitForProcessToFinish (10000)
           && process.getExitCode() == 0;
}
} // namespace

// A click that the window system read while the window was busy with something else (JUCE's
// paint path and every request that waits for the server's answer read the display connection)
// waits in Xlib's queue with nothing left on the connection to wake the window: the window must
// deliver it by itself, without any further input such as pointer motion.
TEST (EditorWindow, AClickAlreadyReadFromTheDisplayTakesEffectWithoutFurtherInput)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run through CTest, which starts Xvfb)";
    juce::ChildProcess probe;
    if (! probe.start ("xdotool version") || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
        GTEST_SKIP() << "needs xdotool";

    GranularEffectAudioProcessor processor;
    auto editor = std::make_unique<GranularEffectAudioProcessorEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    auto& gear = editor->basicView.settingsCreator.gearButton;
    const auto target = gear.getScreenBounds().getCentre();
    ASSERT_TRUE (xdotool ({ "mousemove", "--sync", juce::String (target.x), juce::String (target.y) }));
    // The window opens, paints and settles under the pointer.
    pumpMessages (1500);
    ASSERT_FALSE (editor->basicView.settingsPopup.isVisible());

    ASSERT_TRUE (xdotool ({ "click", "1" }));
    // A request that waits for the server's answer reads the click off the connection first.
    juce::ignoreUnused (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());

    EXPECT_TRUE (pumpUntil ([&] { return editor->basicView.settingsPopup.isVisible(); }, 2000))
        << "the click on the gear waited for more input";

    editor->removeFromDesktop();
}
