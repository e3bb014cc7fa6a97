/*
 * Ties a JUCE slider to one parameter: the attachment links the two, paint() draws the value on a
 * track, and the mouse overrides hand out the parameter's text while the slider is held. The
 * slider joins the theme repaint list when built and leaves it when destroyed, so the view context
 * must outlive it.
 */
#include "toolkit/SimpleHorizontalSlider.h"

#include "core/MPF.h"
#include "toolkit/HorizontalSliderTrack.h"
#include "toolkit/ParameterSliderSetup.h"
#include "toolkit/ViewGlob.h"

SimpleHorizontalSlider::SimpleHorizontalSlider (MPF& parameter, ViewGlob& context)
    : ParameterLockAndHelp (context, parameter),
      mpf (parameter),
      viewGlob (context),
      attachment (parameter, *this)
{
    ParameterSliderSetup::apply (*this, juce::Slider::RotaryHorizontalDrag);
    attachment.sendInitialUpdate();
    lockToggle.setState (getLockState());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    viewGlob.addThemeChangeRepaintingComponent (this);
    // Ends the timing with the constructor; left alone, the timer would live as long as the
    // slider.
    constructionTimer.reset();
}

SimpleHorizontalSlider::~SimpleHorizontalSlider()
{
    viewGlob.removeThemeChangeRepaintingComponent (this);
}

void SimpleHorizontalSlider::paint (juce::Graphics& g)
{
    const HorizontalSliderTrack track (getLocalBounds().toFloat());
    // The value serves directly as the position along the track: 0.25 draws the stroke from 0 to
    // 0.25 and the handle at 0.25.
    const auto v = clampUnit ((float) getValue());
    track.drawTrack (g, viewGlob.assets);
    track.drawStroke (g, viewGlob.assets, 0.0f, v);
    track.drawHandle (g, v);
}

void SimpleHorizontalSlider::tellValueText()
{
    if (onValueText != nullptr)
        onValueText (mpf.getCurrentText());
}

void SimpleHorizontalSlider::mouseDown (const juce::MouseEvent& e)
{
    tellValueText();
    juce::Slider::mouseDown (e);
}

void SimpleHorizontalSlider::mouseDrag (const juce::MouseEvent& e)
{
    tellValueText();
    juce::Slider::mouseDrag (e);
}

void SimpleHorizontalSlider::mouseUp (const juce::MouseEvent& e)
{
    // Runs before the base class ends the drag, so the slider's own listeners have not yet been
    // told of the release.
    if (onGestureEnd != nullptr)
        onGestureEnd();
    juce::Slider::mouseUp (e);
}

juce::String SimpleHorizontalSlider::getEduTooltipTitle()
{
    return mpf.getMyName().toUpperCase();
}

int SimpleHorizontalSlider::getControlParameterID() const
{
    return hostIndexOf (mpf);
}
