#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/PolledParameterAttachment.h"

#include <functional>

class MPF;

// Keeps a juce::Slider and a parameter in step, as JUCE's stock slider attachment does, but
// through PolledParameterAttachment, so host automation on the audio thread reaches the slider
// only through the message-thread poller. A drag, a wheel step and a double-click each run one
// change gesture; a double-click (or a click with the slider's single-click modifier) returns
// to the parameter's default value. The slider's range is its owner's business and must be in
// the parameter's own units. Message thread only.
class PolledSliderAttachment : private juce::Slider::Listener
{
public:
    PolledSliderAttachment (MPF& parameter, juce::Slider& slider, juce::UndoManager* undoManager = nullptr);
    ~PolledSliderAttachment() override;

    // Puts the parameter's current value on the slider, for owners that set the range afterwards.
    void sendInitialUpdate();

    // Told on the message thread after a parameter change reached the slider, also when the
    // slider's value did not move (a change smaller than its interval).
    std::function<void()> onParameterChanged;

private:
    void applyParameterValue (float value);

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    PolledParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (PolledSliderAttachment)
};
