#include "toolkit/BiParameterHorizontalSlider.h"

#include "core/MPF.h"
#include "toolkit/HorizontalSliderTrack.h"
#include "toolkit/ViewGlob.h"

#include <cmath>

namespace
{
float normalisedOf (const MPF& parameter)
{
    return static_cast<const juce::AudioProcessorParameter&> (parameter).getValue();
}
} // namespace

BiParameterHorizontalSlider::BiParameterHorizontalSlider (MPF& low, MPF& high, ViewGlob& context)
    : ParameterLockAndHelp (context, low),
      lowMpf (low),
      highMpf (high),
      viewGlob (context),
      lowAttachment (low, [this] (float v) { showLow (lowMpf.convertTo0to1 (v)); }),
      highAttachment (high, [this] (float v) { showHigh (highMpf.convertTo0to1 (v)); })
{
    // The pair shown from the start keeps the gap, whatever the parameters hold.
    const auto lowStart = juce::jmin (clampUnit (normalisedOf (lowMpf)), 1.0f - minimumGap);
    lowValue.store (lowStart);
    highValue.store (juce::jlimit (lowStart + minimumGap, 1.0f, clampUnit (normalisedOf (highMpf))));

    lockToggle.setState (getLockState());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    viewGlob.addThemeChangeRepaintingComponent (this);
    constructionTimer.reset();
}

BiParameterHorizontalSlider::~BiParameterHorizontalSlider()
{
    // Closed mid-drag, the slider sees no mouse up; a gesture left open would fold every later
    // drag of that edge into it, hiding them from the host and the undo history.
    endDragGesture();
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

// Each edge arrives on its own poll, so the other edge is taken from its parameter rather than
// from what is shown: a pair moved by the host in one go (low up past the old high, then high)
// would otherwise leave the first edge clamped against a stale value for good.
void BiParameterHorizontalSlider::showLow (float value)
{
    // The attachment hands over values already in 0..1.
    const auto high = juce::jmax (clampUnit (normalisedOf (highMpf)), minimumGap);
    const auto low = juce::jlimit (0.0f, high - minimumGap, clampUnit (value));
    lowValue.store (low, std::memory_order_relaxed);
    highValue.store (high, std::memory_order_relaxed);
    repaint();
}

void BiParameterHorizontalSlider::showHigh (float value)
{
    const auto low = juce::jmin (clampUnit (normalisedOf (lowMpf)), 1.0f - minimumGap);
    const auto high = juce::jlimit (low + minimumGap, 1.0f, clampUnit (value));
    lowValue.store (low, std::memory_order_relaxed);
    highValue.store (high, std::memory_order_relaxed);
    repaint();
}

void BiParameterHorizontalSlider::paint (juce::Graphics& g)
{
    const HorizontalSliderTrack track (getLocalBounds().toFloat());
    const auto low = getLowValue();
    const auto high = getHighValue();
    track.drawTrack (g, viewGlob.assets);
    track.drawStroke (g, viewGlob.assets, low, high);
    track.drawHandle (g, low);
    track.drawHandle (g, high);
}

void BiParameterHorizontalSlider::endDragGesture()
{
    if (dragTarget == dragHigh)
        highMpf.endGesture();
    else if (dragTarget == dragLow)
        lowMpf.endGesture();
    dragTarget = dragNothing;
}

void BiParameterHorizontalSlider::mouseDown (const juce::MouseEvent& e)
{
    endDragGesture();

    const auto w = (double) juce::jmax (getWidth(), 0);
    const auto h = (double) getHeight();
    const auto left = h / 2.0 + 35.0;
    const auto length = juce::jmax (juce::jmax (w - h, 0.0) - 70.0, 0.0);

    dragStartX = (double) e.getMouseDownX();
    const auto distanceLow = std::abs (dragStartX - (left + length * getLowValue()));
    const auto distanceHigh = std::abs (dragStartX - (left + length * getHighValue()));
    const auto reach = w * 0.25;

    if (distanceLow < reach || distanceHigh < reach)
    {
        if (distanceHigh > distanceLow)
        {
            dragTarget = dragLow;
            lowMpf.beginGesture();
            dragStartValue = getLowValue();
        }
        else
        {
            dragTarget = dragHigh;
            highMpf.beginGesture();
            dragStartValue = getHighValue();
        }
    }
    else
    {
        dragTarget = dragNothing;
    }

    lastDragX = dragStartX;
    lastDragTime = clock();
    dragValue = dragStartValue;
    updateText();
    repaint();
}

void BiParameterHorizontalSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (dragTarget == dragNothing)
        return;

    const auto now = clock();
    const auto x = (double) e.position.x;
    const auto w = (double) getWidth();

    double proposed = dragValue;
    if (e.mods.isCommandDown())
    {
        const auto seconds = (now - lastDragTime) / 1000.0;
        // No speed can be measured without elapsed time or width: the movement is kept for the
        // next event instead of reaching the parameter as infinity or NaN.
        if (! (w > 0.0) || ! (seconds > 0.0))
            return;

        const auto dx = (x - lastDragX) / w;
        const auto speed = dx / seconds;
        proposed = dragValue + speed * speed * (dragFactor * dx);
    }
    else
    {
        if (! (w > 0.0))
            return;
        proposed = (x - dragStartX) / w * dragFactor + dragStartValue;
    }

    if (! std::isfinite (proposed))
        return;

    if (dragTarget == dragHigh)
    {
        const auto floor = (double) getLowValue() + minimumGap;
        const auto q = proposed < floor ? floor : juce::jmin (proposed, 1.0);
        dragValue = q;
        highValue.store ((float) q, std::memory_order_relaxed);
        highAttachment.setValueAsPartOfGesture (highMpf.convertFrom0to1 (clampUnit ((float) q)));
    }
    else
    {
        const auto ceiling = (double) getHighValue() - minimumGap;
        const auto q = proposed < 0.0 ? 0.0 : juce::jmin (proposed, ceiling);
        dragValue = q;
        lowValue.store ((float) q, std::memory_order_relaxed);
        lowAttachment.setValueAsPartOfGesture (lowMpf.convertFrom0to1 (clampUnit ((float) q)));
    }

    lastDragTime = now;
    lastDragX = x;
    updateText();
    repaint();
}

void BiParameterHorizontalSlider::mouseUp (const juce::MouseEvent&)
{
    endDragGesture();

    if (onGestureEnd != nullptr)
        onGestureEnd();
}

void BiParameterHorizontalSlider::updateText()
{
    if (onValueText == nullptr || dragTarget == dragNothing)
        return;

    onValueText (dragTarget == dragLow ? "> " + lowMpf.getCurrentText() : "< " + highMpf.getCurrentText());
}

int BiParameterHorizontalSlider::getControlParameterID() const
{
    return hostIndexOf (lowMpf);
}
