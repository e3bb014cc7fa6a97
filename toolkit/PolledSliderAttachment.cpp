/*
 * Passes values both ways between slider and attachment. Parameter changes arrive in
 * applyParameterValue, slider moves in sliderValueChanged, and ignoreCallbacks stops the first
 * from triggering the second.
 */
#include "toolkit/PolledSliderAttachment.h"

#include "core/MPF.h"

PolledSliderAttachment::PolledSliderAttachment (MPF& parameter, juce::Slider& sliderToUse, juce::UndoManager* undoManager)
    : slider (sliderToUse),
      attachment (parameter, [this] (float value) { applyParameterValue (value); }, undoManager)
{
    slider.setDoubleClickReturnValue (true, (double) parameter.convertFrom0to1 (clampUnit (parameter.defaultValue.load())));
    sendInitialUpdate();
    slider.addListener (this);
}

PolledSliderAttachment::~PolledSliderAttachment()
{
    slider.removeListener (this);
}

void PolledSliderAttachment::sendInitialUpdate()
{
    attachment.sendInitialUpdate();
}

void PolledSliderAttachment::applyParameterValue (float value)
{
    {
        // The notification must be synchronous: sliderValueChanged then runs while the flag is
        // set. Sent later, it would write the slider's value, perhaps snapped to its interval,
        // back to the parameter.
        const juce::ScopedValueSetter<bool> applying (ignoreCallbacks, true);
        slider.setValue ((double) value, juce::sendNotificationSync);
    }

    if (onParameterChanged != nullptr)
        onParameterChanged();
}

void PolledSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}
