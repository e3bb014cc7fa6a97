/*
 * Opens a real window and follows it from the first paint through its geometry to the pixels of
 * both themes. It needs a display and a running message loop, because paint callbacks arrive as
 * messages.
 */
#include <gtest/gtest.h>

#include "tests/ui/harness/HarnessWindow.h"
#include "tests/ui/harness/ThemeTestPanel.h"
#include "tests/ui/support/HasDisplay.h"
#include "tests/ui/support/MessagePump.h"
#include "tests/ui/support/PaintedImage.h"

#include <memory>

// The harness window on the virtual display: it is shown at the asked width, scales the panel by
// one transform and paints the theme the context holds.
TEST (HarnessWindow, ShowsTheScaledPanelOnTheDisplay)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs a display (run through CTest, which starts Xvfb)";

    auto processor = std::make_unique<GranularEffectAudioProcessor>();
    HarnessContext context (*processor);
    bool painted = false;
    {
        HarnessWindow window ("rig test", std::make_unique<ThemeTestPanel> (context), 3728, 5060, 652);
        window.onFirstPaint = [&painted] { painted = true; };
        window.setVisible (true);

        ASSERT_TRUE (pumpUntil ([&] { return painted; }, 10000)) << "the window was never painted";
        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_NE (window.getPeer(), nullptr);
        // One factor serves both axes: 5060 * 652 / 3728 is about 884.96, hence the content height
        // of 885.
        EXPECT_FLOAT_EQ (window.getScale(), 652.0f / 3728.0f);
        auto* content = window.getContentComponent();
        EXPECT_EQ (content->getWidth(), 652);
        EXPECT_EQ (content->getHeight(), 885);

        auto& panel = window.getShownComponent();
        // The panel keeps its design size and the transform does the shrinking, so getLocalPoint()
        // below has to map the probe into window pixels.
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 3728, 5060));
        const auto probe = ThemeTestPanel::backgroundProbeArea.getCentre();
        const auto inWindow = content->getLocalPoint (&panel, probe);
        EXPECT_NEAR (inWindow.x, probe.x * 652.0f / 3728.0f, 1.0f);

        // Both themes are set in turn, so whichever one the window opened with, at least one step
        // has to change the painted background.
        for (const bool light : { true, false })
        {
            context.viewGlob.setCurrentTheme (light ? MyAssets::Theme::Light : MyAssets::Theme::Dark);
            const auto snapshot = content->createComponentSnapshot (content->getLocalBounds());
            EXPECT_EQ (snapshot.getPixelAt (inWindow.x, inWindow.y),
                       light ? ThemeTestPanel::lightBackground : ThemeTestPanel::darkBackground);
        }
    }
}
