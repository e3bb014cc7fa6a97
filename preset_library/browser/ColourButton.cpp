/*
 * Draws a round toggle button in one of two forms. With a tag it is a disc filled in that tag's
 * colour; without one it is a ring crossed by a slash.
 */
#include "preset_library/browser/ColourButton.h"

namespace plain_preset_manager::gui::presets
{
using plain_preset_manager::presets::PresetColourTag;

ColourButton::ColourButton (const juce::String& name, std::optional<PresetColourTag> t)
    : juce::Button (name), tag (t)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The button flips its own state on a click, which paintButton reads back.
    setClickingTogglesState (true);
}

juce::Colour ColourButton::getColourForTag (PresetColourTag t)
{
    switch (t)
    {
        case PresetColourTag::yellow: return { 223, 230, 72 };
        case PresetColourTag::orange: return { 242, 130, 46 };
        case PresetColourTag::red: return { 235, 53, 53 };
        case PresetColourTag::grey:
        default: return { 64, 64, 64 };
    }
}

void ColourButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const bool lit = highlighted || down || getToggleState();
    const auto b = getLocalBounds().toFloat();
    // Clamped so that a tiny button gives an empty circle, not a negative size: width 20 leaves
    // 14, width 4 leaves 0.
    const juce::Rectangle<float> r (b.getX() + 3.0f, b.getY() + 3.0f, juce::jmax (b.getWidth() - 6.0f, 0.0f), juce::jmax (b.getHeight() - 6.0f, 0.0f));

    if (tag.has_value())
    {
        g.setColour (getColourForTag (*tag));
        g.fillEllipse (r);
        return;
    }

    g.setColour (lit ? juce::Colours::white : colour);
    g.drawEllipse (r, 2.0f);
    const float w2 = juce::jmax (r.getWidth() - 6.0f, 0.0f);
    const float h2 = juce::jmax (r.getHeight() - 6.0f, 0.0f);
    // Runs from bottom left to top right: a 26 by 26 button gives (6, 20) to (20, 6).
    g.drawLine (r.getX() + 3.0f, r.getY() + 3.0f + h2, r.getX() + 3.0f + w2, r.getY() + 3.0f, 2.0f);
}
}
