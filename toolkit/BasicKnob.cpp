/*
 * Draws the knob around an invisible slider that takes the input and holds the value. A slider
 * change rebuilds the value text and repaints; a moving modulation is caught by needsRepaint,
 * which compares the published value with the one paint last used. Both resized and paint work
 * from knobSide, so the mouse area and the drawn ring stay aligned. The constructor registers with
 * the slider and the view, and the destructor undoes both.
 */
#include "toolkit/BasicKnob.h"

#include "core/MPF.h"
#include "toolkit/ParameterSliderSetup.h"
#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

// Part of the knob's 270-degree travel, from lower left (0) over the top to lower right (1).
// A ring thicker than the knob is wide would get a negative radius: nothing is drawn then.
void drawNormalizedArc (juce::Graphics& g, juce::Rectangle<float> area, float start, float end, juce::Colour colour, float thickness)
{
    start = clampUnit (start);
    end = clampUnit (end);
    if (start >= end)
        return;

    // The stroke is centred on the path, so half the thickness is taken off to keep the ring
    // inside area: 200 wide with thickness 8 gives radius 96.
    const auto radius = juce::jmin (area.getWidth(), area.getHeight()) / 2.0f - thickness / 2.0f;
    if (! (radius > 0.0f))
        return;

    juce::Path arc;
    arc.addCentredArc (area.getCentreX(), area.getCentreY(), radius, radius, 0.0f,
                       start * 1.5f * pi + 1.25f * pi, end * 1.5f * pi + 1.25f * pi, true);
    g.setColour (colour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

BasicKnob::BasicKnob (MPF& parameter, ViewGlob& context, juce::UndoManager* undoManager)
    : ModUX_Listener (context),
      mpf (parameter),
      name (parameter.getMyName()),
      attachment (parameter, slider, undoManager)
{
    ParameterSliderSetup::apply (slider, juce::Slider::RotaryVerticalDrag, (double) mpf.getQuantizationInterval());
    slider.setOpaque (false);
    slider.setRotaryParameters (1.25f * pi, 2.75f * pi, true);
    attachment.sendInitialUpdate();
    // The listener is added further down, so the initial update does not reach sliderValueChanged
    // and the first text is set here.
    valueText = formatValue (mpf.getStaticValueScaled());

    addAndMakeVisible (slider);
    slider.addListener (this);
    viewGlob.addRepaintingComponent (this);
}

BasicKnob::~BasicKnob()
{
    viewGlob.removeRepaintingComponent (this);
    slider.removeListener (this);
}

juce::String BasicKnob::formatValue (float realValue)
{
    // NaN and infinity read as 0.00000. The decimals follow the magnitude before rounding, so
    // 9.99999 keeps four and reads 10.0000.
    const auto v = std::isfinite (realValue) ? realValue : 0.0f;
    const auto magnitude = std::abs (v);
    const int decimals = magnitude >= 100.0f ? 2 : magnitude >= 10.0f ? 3 : magnitude >= 1.0f ? 4 : 5;
    return juce::String (v, decimals);
}

void BasicKnob::sliderValueChanged (juce::Slider*)
{
    valueText = formatValue (mpf.getStaticValueScaled());
    repaint();
}

int BasicKnob::knobSide() const
{
    // The texts get their width first: 500 by 300 gives a side of 230, 500 by 200 gives 200. At
    // 270 wide or less the side is 0 and paint draws no rings.
    return juce::jmin (getHeight(), juce::jmax (getWidth() - textStripWidth, 0));
}

bool BasicKnob::needsRepaint()
{
    // The value and its text repaint through the slider; only the modulation moves by itself.
    return clampUnit (mpf.getLastModulatedValue()) != paintedModulation;
}

void BasicKnob::resized()
{
    const auto s = knobSide();
    const auto inner = juce::jmax (s - 4, 0);
    slider.setBounds (2, (getHeight() - s) / 2 + 2, inner, inner);
}

void BasicKnob::paint (juce::Graphics& g)
{
    // Read once and kept, so the ring drawn and the value needsRepaint compares are the same even
    // if the audio thread publishes in between.
    paintedModulation = clampUnit (mpf.getLastModulatedValue());
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = (float) knobSide();
    const auto textWidth = w - s;
    const auto usableTextWidth = textWidth >= 11.0f ? textWidth - 10.0f : 0.0f;

    const auto k = juce::jmax (s - 4.0f, 0.0f);
    const juce::Rectangle<float> area (2.0f, std::trunc ((h - s) / 2.0f) + 2.0f, k, k);

    if (k > 0.0f)
    {
        const auto t = juce::jmax (0.04f * k, 2.0f);
        const auto dotRadius = juce::jmax (0.06f * k, 4.0f);
        const auto v = clampUnit ((float) slider.getValue());
        const auto m = paintedModulation;

        // JUCE's darkgrey, (85, 85, 85).
        drawNormalizedArc (g, area, 0.0f, 1.0f, juce::Colours::darkgrey.withAlpha (0.55f), t);
        drawNormalizedArc (g, area, 0.0f, v, juce::Colours::white, t);
        // Darkens the stretch between value and modulation: with v 0.6 and m 0.4 it covers 0.4 to
        // 0.6 of the white ring. Equal values draw nothing.
        drawNormalizedArc (g, area, juce::jmin (m, v), juce::jmax (m, v), juce::Colours::black.withAlpha (0.5f), t);

        // Arc angles start at the top but cos and sin start at the right, hence the quarter turn
        // taken off: 0.5 gives 1.5 pi, straight up.
        const auto theta = 1.5f * pi * v + 1.25f * pi - 0.5f * pi;
        const auto distance = k / 2.0f - t / 2.0f;
        const auto dot = area.getCentre() + juce::Point<float> (distance * std::cos (theta), distance * std::sin (theta));
        g.setColour (juce::Colours::black);
        g.fillEllipse (juce::Rectangle<float> (2.0f * dotRadius, 2.0f * dotRadius).withCentre (dot));
    }

    g.setColour (juce::Colours::black);
    const auto fontHeight = juce::jlimit (72.0f, 110.0f, juce::jmin (0.24f * h, 0.34f * usableTextWidth));
    g.setFont (ViewGlob::getFont (fontHeight, ViewGlob::FontStyle::Semibold));
    const auto half = std::trunc (h / 2.0f);
    g.drawText (name, juce::Rectangle<float> (s + 10.0f, 0.0f, usableTextWidth, half), juce::Justification::centredLeft, true);
    g.drawText (valueText, juce::Rectangle<float> (s + 10.0f, half, usableTextWidth, h - half), juce::Justification::centredLeft, true);
}

void BasicKnob::dropped (int sourceId, juce::Point<int> screenPosition)
{
    // Its own visible flag only, whatever its parents show.
    if (isVisible() && getScreenBounds().contains (screenPosition))
        viewGlob.modUX.addModulation (sourceId, mpf.id);
}
