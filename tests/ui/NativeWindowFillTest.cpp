#include <gtest/gtest.h>

#include "tests/ui/support/HasDisplay.h"

#include "core/PluginProcessor.h"
#include "views/GranularEffectAudioProcessorEditor.h"

#include <memory>

namespace
{
// The window as the X server shows it now, grabbed by another client (ImageMagick's import), so
// that the editor's message loop does not run meanwhile and nothing of it has been painted.
juce::Image grabbed (juce::Component& window)
{
    const juce::TemporaryFile shot (".png");
    const auto id = (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    juce::ChildProcess import;
    if (! import.start (juce::StringArray { "import", "-window", juce::String (id), shot.getFile().getFullPathName() })
        || ! import.waitForProcessToFinish (20000) || import.getExitCode() != 0)
        return {};
    return juce::ImageFileFormat::loadFrom (shot.getFile());
}

// Pixels of the grab that are not the colour (within one step per channel).
int pixelsOtherThan (const juce::Image& image, juce::Colour colour)
{
    int other = 0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) > 1 || std::abs (p.getGreen() - colour.getGreen()) > 1
                || std::abs (p.getBlue() - colour.getBlue()) > 1)
                ++other;
        }
    return other;
}
} // namespace

// Painting the whole editor the first time takes a while, and a window the window system has
// mapped shows whatever the screen held there until then: black on a fresh display. It shows
// the theme's ground from the moment it is mapped, and after a theme change the new ground when
// it is mapped again.
TEST (EditorWindow, AWindowShowsTheThemesGroundBeforeItsFirstPaint)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run through CTest, which starts Xvfb)";
    juce::ChildProcess probe;
    if (! probe.start ("import -version") || ! probe.waitForProcessToFinish (10000) || probe.getExitCode() != 0)
        GTEST_SKIP() << "needs ImageMagick's import";

    GranularEffectAudioProcessor processor;
    auto editor = std::make_unique<GranularEffectAudioProcessorEditor> (processor);
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    // A request that waits for the server's answer sends the map request on.
    juce::ignoreUnused (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());

    auto& glob = editor->basicView.getViewGlob();
    const auto dark = grabbed (*editor);
    ASSERT_TRUE (dark.isValid());
    EXPECT_EQ (pixelsOtherThan (dark, glob.assets.windowFill()), 0);

    glob.setCurrentTheme (MyAssets::Theme::Light);
    editor->setVisible (false);
    editor->setVisible (true);
    juce::ignoreUnused (juce::Desktop::getInstance().getMainMouseSource().getScreenPosition());
    const auto light = grabbed (*editor);
    ASSERT_TRUE (light.isValid());
    EXPECT_EQ (pixelsOtherThan (light, glob.assets.windowFill()), 0);

    editor->removeFromDesktop();
}
