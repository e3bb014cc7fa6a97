/*
 * Checks the panel that shows one optional effect as an on/off switch followed by a row of
 * parameter knobs. Each test builds a panel from an OptionalFX, taken from a real processor or
 * made by hand, gives it bounds and then reads its children. The flag lives outside the panel:
 * refresh() carries it to the switch, and a click on the switch carries the new state back. The
 * modulation test drops a modulator on a knob and looks for the resulting link in the processor's
 * parameters.
 */
#include <gtest/gtest.h>

#include "tests/ui/support/MouseSynth.h"
#include "tests/ui/support/WidgetFixture.h"

#include "core/PluginProcessor.h"
#include "views/OptionalFXView.h"

namespace
{
struct EffectPanels : ::testing::Test
{
    GranularEffectAudioProcessor processor;
    ViewGlob viewGlob { processor.parameters };

    std::vector<OptionalFX> effects() const { return processor.grainEngine.grain.getOptionalFXStructs(); }
};

std::vector<juce::String> knobNames (const OptionalFXView& panel)
{
    std::vector<juce::String> names;
    for (auto& knob : panel.knobs)
        names.push_back (knob->getName());
    return names;
}
} // namespace

TEST_F (EffectPanels, EachEffectGetsItsSwitchAndOneKnobPerParameterSideBySide)
{
    // The switch takes 90 of the 3728 units and the knobs share the other 3638 in whole units: two
    // get 1819 each, one gets all 3638, and seven get 519, since 3638 / 7 = 519.7 is cut, which
    // leaves 5 units free at the right end. The cases stand in the order in which the processor
    // lists its effects.
    const struct { std::vector<juce::String> names; int knobWidth; } cases[] = {
        { { "sample rate reduction", "srr mix" }, 1819 },
        { { "biquad cutoff hz", "biquad Q" }, 1819 },
        { { "freq shift" }, 3638 },
        { { "mb cutoff hz", "mb q", "mb movment", "mb skew", "mb cascades", "mb mix", "mb gain" }, 519 },
    };
    const auto structs = effects();
    ASSERT_EQ (structs.size(), std::size (cases));
    for (size_t i = 0; i < structs.size(); ++i)
    {
        SCOPED_TRACE (i);
        OptionalFXView panel (structs[i], viewGlob);
        panel.setBounds (0, 3460, 3728, 200);
        EXPECT_EQ (knobNames (panel), cases[i].names);
        EXPECT_EQ (panel.onOffToggle.getBounds(), juce::Rectangle<int> (0, 0, 90, 200));
        for (size_t k = 0; k < panel.knobs.size(); ++k)
            EXPECT_EQ (panel.knobs[k]->getBounds(), juce::Rectangle<int> (90 + (int) k * cases[i].knobWidth, 0, cases[i].knobWidth, 200));
    }
}

TEST_F (EffectPanels, PanelsWithoutKnobsOrWidthLayOutWithoutFault)
{
    std::atomic<bool> flag { false };
    // At a width of 40 the switch takes all 40 and the knob must end at zero width, not at 40 - 90
    // = -50. A null flag must survive refresh() and read as off.
    const struct { const char* what; OptionalFX effect; int width; int switchWidth; } cases[] = {
        { "no parameters", { &flag, {} }, 3728, 90 },
        { "no flag, no parameters", { nullptr, {} }, 3728, 90 },
        { "narrower than the switch", { &flag, { processor.parameters.freqShift } }, 40, 40 },
        { "no width", { &flag, { processor.parameters.freqShift, processor.parameters.biquadQ } }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OptionalFXView panel (c.effect, viewGlob);
        panel.setBounds (0, 0, c.width, 200);
        EXPECT_EQ (panel.onOffToggle.getWidth(), c.switchWidth);
        for (auto& knob : panel.knobs)
            EXPECT_EQ (knob->getWidth(), 0);
        panel.refresh();
        EXPECT_FALSE (panel.onOffToggle.getToggleState());
    }
}

TEST_F (EffectPanels, TheSwitchShowsTheFlagAndOnlyAClickWritesIt)
{
    // The struct is a copy, but isOnFlag is a pointer, so a store through it reaches the same flag
    // the panel was given.
    auto lowPass = effects()[1];
    OptionalFXView panel (lowPass, viewGlob);
    panel.setBounds (0, 0, 3728, 200);

    for (bool on : { false, true, false })
    {
        lowPass.isOnFlag->store (on);
        panel.refresh();
        EXPECT_EQ (panel.onOffToggle.getToggleState(), on);
        EXPECT_EQ (lowPass.isOnFlag->load(), on) << "a refresh never writes the flag";
    }

    MouseSynth mouse (panel);
    mouse.click ({ 45.0f, 100.0f });
    EXPECT_TRUE (panel.onOffToggle.getToggleState());
    EXPECT_TRUE (lowPass.isOnFlag->load());
    mouse.click ({ 45.0f, 100.0f });
    EXPECT_FALSE (lowPass.isOnFlag->load());
}

TEST_F (EffectPanels, AKnobOfAPanelTakesADroppedModulator)
{
    const auto structs = effects();
    OptionalFXView panel (structs[2], viewGlob);
    panel.setBounds (0, 0, 3728, 200);
    // Starts from no links, so the single link found below can only come from the drop.
    processor.parameters.clearInterLinks();

    // The knob is found by its screen bounds, as a drop in the view finds it.
    const auto centre = panel.knobs[0]->getScreenBounds().getCentre();
    viewGlob.modUX.modulationDropped (processor.parameters.lfo2.id, centre);
    const auto links = processor.parameters.getInterLinkCopies();
    ASSERT_EQ (links.size(), 1u);
    EXPECT_EQ (links[0].destination, processor.parameters.freqShift);
    EXPECT_FLOAT_EQ (links[0].amount, 0.25f);
}
