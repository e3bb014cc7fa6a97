#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/MyPopup.h"

#include <atomic>

// Opens one popup modally and closes it asynchronously. The popup is a hidden sibling that the
// view owns and places; a close is posted, and toggles are ignored until it has run, so the
// click that asked for the close cannot reopen the popup.
class MyPopupCreator : public juce::Component
{
public:
    ~MyPopupCreator() override;

    // Takes over the popup's onCloseRequest.
    void setPopupComponent (MyPopup* popup);
    void togglePopup();

    bool isPopupOpen() const noexcept { return isOpen; }
    bool isPopupClosing() const noexcept { return isClosing.load(); }

protected:
    // Told once the popup has been shown, and once a posted close has run (the popup hidden, or
    // already gone); never after the creator itself is gone.
    virtual void popupOpened() {}
    virtual void popupClosed() {}

    // Not owned; forgotten when it is deleted.
    juce::Component::SafePointer<MyPopup> popupComponent;
    // Open, or was open when its close was asked for.
    bool isOpen = false;
    std::atomic<bool> isClosing { false };
};
