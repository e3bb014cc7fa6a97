/*
 * Turns the slider's value into a face frame, a ring and a dot, and tracks whether the knob is
 * being touched. The mouse and wheel handlers set touched; paint reads it to send the value text
 * and make the face flicker. A mouse touch ends in mouseUp, while a wheel touch has no closing
 * event and ends in endWheelTouchIfIdle, reached from a clock tick or a paint. The owner has to
 * call refresh to set the double-click value, as the constructor does not.
 */
#include "toolkit/AnimatedKnob.h"

#include "core/MPF.h"
#include "toolkit/ParameterSliderSetup.h"
#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float ringRadius = 271.75f;

double smoothstep (double w) noexcept { return w * w * (3.0 - 2.0 * w); }

double fract (double y) noexcept { return y - std::floor (y); }

double hash (double k) noexcept { return 2.0 * fract (std::sin (127.1 * k) * 43758.5453) - 1.0; }

double noise (double x) noexcept
{
    const auto i = std::floor (x);
    const auto f = x - i;
    return hash (i) + f * f * f * (f * (6.0 * f - 15.0) + 10.0) * (hash (i + 1.0) - hash (i));
}
} // namespace

AnimatedKnob::AnimatedKnob (MPF& parameter, ViewGlob& context, const juce::File& framesFolder,
                            std::function<void (juce::String)> valueTextCallback, std::function<void()> gestureEndCallback)
    : ParameterLockAndHelp (context, parameter),
      mpf (parameter),
      viewGlob (context),
      frameSequence (framesFolder, context),
      attachment (parameter, *this),
      onValueText (std::move (valueTextCallback)),
      onGestureEnd (std::move (gestureEndCallback))
{
    ParameterSliderSetup::apply (*this, juce::Slider::RotaryVerticalDrag);
    setRotaryParameters (5.0f * pi / 4.0f, 11.0f * pi / 4.0f, true);
    attachment.sendInitialUpdate();

    addAndMakeVisible (frameSequence);
    creationTime = juce::Time::getMillisecondCounterHiRes();
    lockToggle.setState (getLockState());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setBufferedToImage (true);
}

AnimatedKnob::~AnimatedKnob()
{
    listenToClock (false);
}

void AnimatedKnob::listenToClock (bool shouldListen)
{
    // Makes repeated calls harmless: each wheel step asks to listen and the destructor asks to
    // stop, whatever the state.
    if (shouldListen == listeningToClock)
        return;

    listeningToClock = shouldListen;
    if (shouldListen)
        viewGlob.addClockListener (this);
    else
        viewGlob.removeClockListener (this);
}

void AnimatedKnob::refresh()
{
    if (useQuantization)
    {
        // An interval of 0 leaves the slider continuous. The new range may snap the slider's
        // value, so the attachment sends the parameter's value again.
        setRange (0.0, 1.0, (double) juce::jmax (0.0f, mpf.getQuantizationInterval()));
        attachment.sendInitialUpdate();
    }

    setDoubleClickReturnValue (true, (double) clampUnit (mpf.defaultValue.load()), juce::ModifierKeys::altModifier);
    repaint();
}

float AnimatedKnob::ringAlpha (float value, bool bipolar) noexcept
{
    const auto v = (double) clampUnit (value);
    // With bipolar false, 0.025 is half of the 0.05 fade and gives 0.5; with bipolar true, 0.525
    // gives the same.
    const auto travel = bipolar ? std::abs (0.5 - v) : v;
    return (float) smoothstep (juce::jlimit (0.0, 1.0, travel / 0.05));
}

float AnimatedKnob::flickerOpacity (double seconds, double randomDraw) noexcept
{
    // m stays within -1 to 1, so level runs from 0.6 through 0.8 at m = 0 to 1.
    const auto m = 0.7 * noise (15.0 * seconds) + 0.3 * noise (4.0 * seconds);
    const auto level = 0.6 + 0.4 * (0.5 + 0.5 * m);
    const auto gate = randomDraw <= (double) 0.999f ? 1.0 : 0.0;
    return (float) (gate * level);
}

void AnimatedKnob::mouseDown (const juce::MouseEvent& e)
{
    // From here mouseUp ends the touch, so a pending wheel touch is absorbed and does not report
    // an end of its own.
    listenToClock (false);
    touched = true;
    mouseHeld = true;
    juce::Slider::mouseDown (e);
    // The value text shows from the press on, not only from the first movement.
    repaint();
}

void AnimatedKnob::mouseUp (const juce::MouseEvent& e)
{
    touched = false;
    mouseHeld = false;
    if (onGestureEnd != nullptr)
        onGestureEnd();
    juce::Slider::mouseUp (e);
    // Puts the face back to full opacity.
    repaint();
}

void AnimatedKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    touched = true;
    lastWheelTime = juce::Time::getMillisecondCounterHiRes();
    juce::Slider::mouseWheelMove (e, wheel);
    repaint();
    // The knob is buffered to an image and may not paint again for a long time: the end of a
    // wheel touch cannot wait for a paint. The view's clock looks for it at its quick pace.
    listenToClock (true);
    viewGlob.wakeClock();
}

bool AnimatedKnob::endWheelTouchIfIdle()
{
    // Both paint and clockTicked come here; clearing touched lets only the first of them report
    // the end. With a last step at 1000 ms, 1320 ms still counts as touched and 1321 ms does not.
    if (! touched || mouseHeld || juce::Time::getMillisecondCounterHiRes() - lastWheelTime <= wheelTouchMs)
        return false;

    touched = false;
    if (onGestureEnd != nullptr)
        onGestureEnd();
    return true;
}

bool AnimatedKnob::clockTicked()
{
    if (! touched || mouseHeld)
    {
        listenToClock (false);
        return false;
    }

    if (endWheelTouchIfIdle())
    {
        listenToClock (false);
        repaint();
        return false;
    }

    return true;
}

juce::Rectangle<float> AnimatedKnob::squareBounds() const
{
    auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto shift = std::trunc (std::abs (w - h) * 0.5f);

    if (w > h)
        return bounds.withTrimmedLeft (shift).withTrimmedRight (shift);
    return bounds.withTrimmedTop (shift).withTrimmedBottom (shift);
}

void AnimatedKnob::resized()
{
    auto face = squareBounds().reduced (180.0f);
    frameSequence.setBounds (face.withSize (juce::jmax (0.0f, face.getWidth()), juce::jmax (0.0f, face.getHeight())).toNearestInt());
}

void AnimatedKnob::paint (juce::Graphics& g)
{
    // Done first, so that a wheel touch that has run out does not send its value text again.
    endWheelTouchIfIdle();

    if (touched && onValueText != nullptr)
        onValueText (mpf.getCurrentText());

    const auto v = clampUnit ((float) getValue());
    const auto square = squareBounds();
    const auto side = juce::jmax (square.getWidth() - 4.0f, 0.0f);
    const auto centre = juce::Point<float> (square.getX() + 2.0f + side / 2.0f, square.getY() + 2.0f + side / 2.0f);

    const bool bipolar = mpf.isBipolar.load();
    const auto alpha = ringAlpha (v, bipolar);
    const auto angle = 2.0f * pi * v;
    float from = 0.0f, to = angle;
    if (bipolar)
    {
        // A bipolar ring grows from pi, the middle, and the smaller angle has to come first: 0.25
        // runs from 0.5 pi to pi, 0.75 from pi to 1.5 pi.
        from = v < 0.5f ? angle : pi;
        to = v < 0.5f ? pi : angle;
    }

    if (alpha > 0.0f && to > from)
    {
        juce::Path ring;
        ring.addCentredArc (centre.x, centre.y, ringRadius, ringRadius, pi, from, to, true);
        g.setGradientFill (juce::ColourGradient (juce::Colour (244, 244, 244).withAlpha (alpha), 0.0f, 0.0f,
                                                 juce::Colour (139, 139, 139).withAlpha (alpha), 0.0f, (float) getHeight(), false));
        g.strokePath (ring, juce::PathStrokeType (22.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded));
    }

    // The ring is rotated by pi, so 0 lies at the bottom and values run clockwise. The minus sign
    // makes the dot agree: 0.25 puts both at the left.
    const auto theta = -2.0f * pi * v;
    const auto distance = juce::jmax (side - 216.0f, 0.0f) * 0.5f;
    const auto dot = centre + juce::Point<float> (distance * std::sin (theta), distance * std::cos (theta));
    const juce::Colour dotColour (186, 186, 186);
    const std::pair<float, float> circles[] = { { 27.0f, 1.0f }, { 35.0f, 0.15f }, { 43.0f, 0.075f } };
    for (auto [diameter, opacity] : circles)
    {
        g.setColour (dotColour.withAlpha (opacity));
        g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (dot));
    }

    // JUCE paints children after this method returns, so the face gets its frame and opacity
    // before it draws.
    frameSequence.setNormalizedFrame (v);

    if (touched)
    {
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - creationTime) * 0.001;
        frameSequence.setOpacity (flickerOpacity (seconds, random.nextDouble()));
    }
    else
    {
        frameSequence.setOpacity (1.0f);
    }
}

juce::String AnimatedKnob::getEduTooltipNote()
{
    return mpf.eduNote;
}
