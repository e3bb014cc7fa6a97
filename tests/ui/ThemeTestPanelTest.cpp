/*
 * Drives the harness's theme panel through theme changes and synthetic mouse input, then reads the
 * result back from painted pixels, processor parameters and probe answers. Each test gets its own
 * processor, context and panel at design size, so positions can come straight from the panel's own
 * area constants and no parameter value carries over between tests.
 */
#include <gtest/gtest.h>

#include "tests/ui/harness/ThemeTestPanel.h"
#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/PaintedImage.h"

#include <memory>

namespace
{
struct PanelFixture : ::testing::Test
{
    // The context refers to the processor and the panel to the context, so they have to be
    // declared in this order to be destroyed in reverse.
    std::unique_ptr<GranularEffectAudioProcessor> processor = std::make_unique<GranularEffectAudioProcessor>();
    HarnessContext context { *processor };
    ThemeTestPanel panel { context };

    PanelFixture() { panel.setBounds (0, 0, ThemeTestPanel::designWidth, ThemeTestPanel::designHeight); }
};
}

TEST_F (PanelFixture, TheThemeFlipsTheBackgroundAtEveryScale)
{
    const auto probe = ThemeTestPanel::backgroundProbeArea.getCentre();
    // The middle scale, about 0.175, is the one at which 3728 design units fill 652 pixels.
    for (const float scale : { 0.1f, 652.0f / 3728.0f, 0.5f })
    {
        SCOPED_TRACE (scale);
        context.viewGlob.setCurrentTheme (MyAssets::Theme::Dark);
        // A new picture is painted after each theme change, since an earlier one would keep the
        // old colours.
        EXPECT_EQ (PaintedImage (panel, scale).at (probe), ThemeTestPanel::darkBackground);
        context.viewGlob.setCurrentTheme (MyAssets::Theme::Light);
        EXPECT_EQ (PaintedImage (panel, scale).at (probe), ThemeTestPanel::lightBackground);
    }
}

TEST_F (PanelFixture, AClickOnTheToggleFlipsTheSwitchAndItsColour)
{
    const auto centre = ThemeTestPanel::toggleArea.getCentre().toFloat();
    MouseSynth mouse (panel);
    // The first click is expected to switch on, so the parameter has to start off; the third shows
    // that the switch still works after a full cycle.
    for (const bool expected : { true, false, true })
    {
        mouse.click (centre);
        EXPECT_EQ (processor->parameters.pingPong->get(), expected);
        const bool lit = PaintedImage (panel, 0.25f).at (centre.x, centre.y) == ThemeTestPanel::toggleOnColour;
        EXPECT_EQ (lit, expected);
    }
}

TEST_F (PanelFixture, DraggingAlongTheStripSetsWetMixByPosition)
{
    const auto area = ThemeTestPanel::stripArea.toFloat();
    struct Case
    {
        float fraction;
        float expected;
    };
    // The last two cases release beyond the strip's ends, where the value has to stop at 1 and 0
    // instead of following the pointer.
    for (const auto& c : { Case { 0.25f, 0.25f }, Case { 0.9f, 0.9f }, Case { 1.2f, 1.0f }, Case { -0.3f, 0.0f } })
    {
        SCOPED_TRACE (c.fraction);
        MouseSynth mouse (panel);
        // The press is 10 units inside the strip in all the cases, so only the release point can
        // account for the different values.
        mouse.dragAlong ({ area.getX() + 10.0f, area.getCentreY() }, { area.getX() + area.getWidth() * c.fraction, area.getCentreY() });
        // getValue() on the parameter base class gives the normalised value from 0 to 1, the same
        // scale as the fractions.
        EXPECT_NEAR (static_cast<juce::AudioProcessorParameter*> (processor->parameters.wetMix)->getValue(), c.expected, 0.005f);
    }
}

TEST_F (PanelFixture, TheThemesArtworkFollowsTheViewContext)
{
    // Between the plate's rounded corners, away from its label: the plate's own colour, which
    // differs between the themes' pictures.
    const auto plate = ThemeTestPanel::plateArea;
    const juce::Point<int> onPlate { plate.getX() + 60, plate.getCentreY() };
    context.viewGlob.setCurrentTheme (MyAssets::Theme::Dark);
    const auto dark = PaintedImage (panel, 0.5f).at (onPlate);
    context.viewGlob.setCurrentTheme (MyAssets::Theme::Light);
    const auto light = PaintedImage (panel, 0.5f).at (onPlate);
    // The large distance rules out mere rounding, and the brightness check below fails if the two
    // themes' pictures are swapped.
    EXPECT_GT (channelDistance (dark, light), 60) << dark.toDisplayString (false) << " / " << light.toDisplayString (false);
    EXPECT_GT (light.getBrightness(), dark.getBrightness());
}

TEST_F (PanelFixture, ProbesAnswerTheTextAndTheBackground)
{
    EXPECT_EQ (panel.probe ("text", {}), juce::String());
    // No theme has been set in this test, so a new context has to start dark.
    EXPECT_EQ (panel.probe ("background", {}), ThemeTestPanel::darkBackground.toDisplayString (false));
    // An unknown key gives no value at all, which keeps it distinct from a known probe whose
    // answer is an empty string, as above.
    EXPECT_FALSE (panel.probe ("nothing", {}).has_value());
}
