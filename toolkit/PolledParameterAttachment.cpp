#include "toolkit/PolledParameterAttachment.h"

#include "core/MPF.h"

#include <cmath>

PolledParameterAttachment::PolledParameterAttachment (juce::RangedAudioParameter& parameterToBind,
                                                      std::function<void (float)> parameterChangedCallback,
                                                      juce::UndoManager* undoManagerToUse)
    : parameter (parameterToBind),
      undoManager (undoManagerToUse),
      onParameterChanged (std::move (parameterChangedCallback))
{
    JUCE_ASSERT_MESSAGE_THREAD
    poller->add (this);
    parameter.addListener (this);
}

PolledParameterAttachment::~PolledParameterAttachment()
{
    // A widget destroyed under the pointer (its window closed mid-drag) never sees its mouse up:
    // the host and the undo history must still hear the gesture end.
    endGesture();

    // Taking the parameter's listener lock waits for a call in progress on another thread.
    parameter.removeListener (this);
    poller->remove (this);
}

void PolledParameterAttachment::sendInitialUpdate()
{
    changePending.store (false, std::memory_order_relaxed);
    deliver (parameter.getValue());
}

template <typename Send>
void PolledParameterAttachment::sendIfChanged (float newDenormalisedValue, Send&& send)
{
    if (! std::isfinite (newDenormalisedValue))
        return;

    const auto normalised = parameter.convertTo0to1 (newDenormalisedValue);

    if (parameter.getValue() != normalised)
        send (normalised);
}

void PolledParameterAttachment::setValueAsCompleteGesture (float newDenormalisedValue)
{
    sendIfChanged (newDenormalisedValue, [this] (float normalised)
    {
        beginGesture();
        parameter.setValueNotifyingHost (normalised);
        endGesture();
    });
}

void PolledParameterAttachment::beginGesture()
{
    if (gestureOpen)
        return;
    gestureOpen = true;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void PolledParameterAttachment::setValueAsPartOfGesture (float newDenormalisedValue)
{
    sendIfChanged (newDenormalisedValue, [this] (float normalised) { parameter.setValueNotifyingHost (normalised); });
}

void PolledParameterAttachment::endGesture()
{
    if (! gestureOpen)
        return;
    gestureOpen = false;
    parameter.endChangeGesture();
}

void PolledParameterAttachment::parameterValueChanged (int, float newNormalisedValue)
{
    if (messageThread.isCurrent())
    {
        // Newer than anything another thread left waiting.
        changePending.store (false, std::memory_order_relaxed);
        deliver (newNormalisedValue);
        return;
    }

    // Any other thread, the audio thread included: one store, nothing else.
    changePending.store (true, std::memory_order_release);
}

bool PolledParameterAttachment::deliverPendingChange()
{
    if (! changePending.exchange (false, std::memory_order_acquire))
        return false;

    deliver (parameter.getValue());
    return true;
}

void PolledParameterAttachment::deliver (float normalisedValue)
{
    // A host may send anything; the widget (and its painting) gets a value in range.
    if (onParameterChanged != nullptr)
        onParameterChanged (parameter.convertFrom0to1 (clampUnit (normalisedValue)));
}
