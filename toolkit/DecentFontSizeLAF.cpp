/*
 * Stock widget drawing is split here into static layout functions, which turn sizes into
 * rectangles, and overrides that paint what those return. Toggle drawing and toggle resizing both
 * take their font size from layOutToggle, so the measured text matches the drawn text. Fonts come
 * from the ViewGlob held by reference, which must therefore outlive this object.
 */
#include "toolkit/DecentFontSizeLAF.h"

#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
constexpr float scrollbarEndMargin = 40.0f;
// Taken off the width rather than used as a minimum: a bar of the default 96 gets a 32-unit track,
// and one of 64 or less gets no width at all.
constexpr int narrowestVisibleScrollbar = 64;
constexpr float scrollbarCorner = 16.0f;
} // namespace

DecentFontSizeLAF::DecentFontSizeLAF (ViewGlob& viewGlobToUse) : viewGlob (viewGlobToUse)
{
    constructionTimer.reset();
}

DecentFontSizeLAF::~DecentFontSizeLAF() = default;

juce::Font DecentFontSizeLAF::interfaceFont (float height) const
{
    return viewGlob.getFont (height, ViewGlob::FontStyle::Semibold);
}

juce::Font DecentFontSizeLAF::getTextButtonFont (juce::TextButton&, int) { return interfaceFont (textHeight); }
juce::Font DecentFontSizeLAF::getPopupMenuFont() { return interfaceFont (textHeight); }
juce::Font DecentFontSizeLAF::getComboBoxFont (juce::ComboBox&) { return interfaceFont (textHeight); }
juce::Font DecentFontSizeLAF::getLabelFont (juce::Label&) { return interfaceFont (textHeight); }

DecentFontSizeLAF::ScrollbarLayout DecentFontSizeLAF::layOutScrollbar (int x, int y, int width, int height,
                                                                        int thumbStartPosition, int thumbSize)
{
    const auto w = std::max (width, 0);
    const auto h = std::max (height, 0);
    const auto trackWidth = (float) (w - std::min (w, narrowestVisibleScrollbar));
    const auto inner = std::max ((float) h - 2.0f * scrollbarEndMargin, 0.0f);

    // The thumb is scaled into the track; a bar too short for its margins (or of no height at
    // all) has nothing to scale into, and the scale never leaves 0..1.
    const auto scale = h > 0 ? (float) juce::jlimit (0.0, 1.0, ((double) h - 2.0 * scrollbarEndMargin) / (double) h) : 0.0f;

    ScrollbarLayout layout;
    layout.track = { (float) x, (float) y + scrollbarEndMargin, trackWidth, inner };
    // At height 400 the scale is 320 / 400 = 0.8, so a thumb of 100 is drawn 80 long; at 80 or
    // less it has no length.
    layout.thumb = { (float) x, ((float) thumbStartPosition + scrollbarEndMargin) * scale, trackWidth,
                     std::max ((float) thumbSize, 0.0f) * scale };
    return layout;
}

void DecentFontSizeLAF::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height, bool,
                                       int thumbStartPosition, int thumbSize, bool, bool)
{
    g.fillAll (backgroundColour);

    const auto layout = layOutScrollbar (x, y, width, height, thumbStartPosition, thumbSize);

    g.setColour (juce::Colour (trackColour));
    g.fillRoundedRectangle (layout.track, scrollbarCorner);
    g.setColour (MyAssets::label1());
    g.fillRoundedRectangle (layout.thumb, scrollbarCorner);
}

DecentFontSizeLAF::ToggleLayout DecentFontSizeLAF::layOutToggle (int buttonHeight)
{
    const auto height = (float) std::max (buttonHeight, 0);
    // A height of 80 gives a font of 60, a box of 66 starting 7 down, and text at 76; from about
    // 94 up the font stays at 70. The box takes at most 0.825 of the height, so it fits.
    const auto fontSize = std::min (0.75f * height, textHeight);
    const auto tickWidth = 1.1f * fontSize;

    return { fontSize, { 4.0f, (height - tickWidth) * 0.5f, tickWidth, tickWidth }, juce::roundToInt (tickWidth) + 10 };
}

void DecentFontSizeLAF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto layout = layOutToggle (button.getHeight());

    drawTickBox (g, button, layout.tickBox.getX(), layout.tickBox.getY(), layout.tickBox.getWidth(), layout.tickBox.getHeight(),
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (interfaceFont (layout.fontSize));

    // This has to follow setColour, which would replace the faded colour. It dims the text alone;
    // drawTickBox was given the enabled state itself.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (layout.textLeft).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

void DecentFontSizeLAF::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const auto layout = layOutToggle (button.getHeight());
    const auto textWidth = interfaceFont (layout.fontSize).getStringWidthFloat (button.getButtonText());

    // The 14 covers the 10 between box and text and the 2 trimmed at the right in
    // drawToggleButton, with 2 to spare for rounding.
    button.setSize ((int) std::ceil (textWidth) + juce::roundToInt (1.1f * layout.fontSize) + 14, button.getHeight());
}
