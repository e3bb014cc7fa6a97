#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/MessageThreadId.h"
#include "toolkit/ParameterAttachmentPoller.h"

#include <atomic>
#include <functional>

// Binds a widget to a host parameter; every widget of the interface binds through it.
//
// A parameter's listeners are called on whichever thread changed it, the audio thread included
// when a host automates. A change made on the message thread reaches the widget at once; one
// made elsewhere only sets an atomic flag, and the shared message-thread poller hands the
// parameter's value to the widget at its next tick (at most 1/60 s later). So the audio thread never locks,
// allocates nor posts a message on a widget's behalf, which JUCE's stock attachments do.
//
// Widget to parameter, as JUCE's stock ParameterAttachment: values in the parameter's own
// (denormalised) units; a complete gesture, or begin/part/end for drags; a value equal to the
// parameter's is not sent; an undo manager, when given, starts a new transaction with each
// gesture. Build, use and destroy it on the message thread.
class PolledParameterAttachment : private juce::AudioProcessorParameter::Listener
{
public:
    // The callback gets the parameter's value in its own units; message thread only.
    PolledParameterAttachment (juce::RangedAudioParameter& parameter,
                               std::function<void (float newDenormalisedValue)> parameterChangedCallback,
                               juce::UndoManager* undoManager = nullptr);
    ~PolledParameterAttachment() override;

    // Calls the callback with the parameter's current value.
    void sendInitialUpdate();

    // Values that are not finite are ignored: they would reach the host and the audio thread.
    void setValueAsCompleteGesture (float newDenormalisedValue);
    // One gesture at a time: a begin while one is open and an end without one do nothing. A
    // gesture still open when the attachment goes is ended then.
    void beginGesture();
    void setValueAsPartOfGesture (float newDenormalisedValue);
    void endGesture();
    bool isGestureOpen() const noexcept { return gestureOpen; }

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

    // Hands a change stored by another thread to the callback; false when none was waiting.
    // Called by the poller; message thread only.
    bool deliverPendingChange();

private:
    void parameterValueChanged (int parameterIndex, float newNormalisedValue) override;
    void parameterGestureChanged (int, bool) override {}

    void deliver (float normalisedValue);
    template <typename Send>
    void sendIfChanged (float newDenormalisedValue, Send&& send);

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* const undoManager;
    const std::function<void (float)> onParameterChanged;

    // Set by a change on another thread. The value is read from the parameter at delivery: with
    // several threads changing it, the last value a listener call saw need not be the last one.
    std::atomic<bool> changePending { false };
    bool gestureOpen = false;
    static_assert (std::atomic<bool>::is_always_lock_free);

    juce::SharedResourcePointer<ParameterAttachmentPoller> poller;

    // The attachment is built on the message thread.
    const MessageThreadId messageThread;

    JUCE_DECLARE_NON_COPYABLE (PolledParameterAttachment)
};
