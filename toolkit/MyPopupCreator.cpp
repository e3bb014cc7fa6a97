/*
 * Runs a popup through open, closing and closed. Opening happens at once; closing is posted to the
 * message loop, with isClosing blocking toggles in between. Clicks outside the popup come back
 * through onCloseRequest into the same toggle.
 */
#include "toolkit/MyPopupCreator.h"

MyPopupCreator::~MyPopupCreator() = default;

void MyPopupCreator::setPopupComponent (MyPopup* popup)
{
    popupComponent = popup;

    if (popup != nullptr)
        popup->onCloseRequest = [creator = juce::Component::SafePointer<MyPopupCreator> (this)]
        {
            // The popup may outlive its creator.
            if (creator != nullptr)
                creator->togglePopup();
        };
}

void MyPopupCreator::togglePopup()
{
    if (isClosing.load())
        return;

    const bool wasOpen = isOpen;
    // Flips even when there is no popup; then nothing is shown and neither hook is called.
    isOpen = ! wasOpen;

    if (auto* popup = popupComponent.getComponent())
    {
        if (! wasOpen)
        {
            popup->setVisible (true);
            // Takes keyboard focus, and the false keeps JUCE from deleting the popup when its
            // modal state ends, since the view owns it.
            popup->enterModalState (true, nullptr, false);
            popupOpened();
        }
        else
        {
            isClosing.exchange (true);

            // The window may close before this runs.
            juce::MessageManager::callAsync ([creator = juce::Component::SafePointer<MyPopupCreator> (this),
                                              closing = juce::Component::SafePointer<MyPopup> (popup)]
            {
                if (creator == nullptr)
                    return;

                // A popup deleted meanwhile skips only the hiding: the flag below must still
                // clear, or every later toggle would be ignored.
                if (closing != nullptr)
                {
                    closing->exitModalState (0);
                    closing->setVisible (false);
                }

                // Cleared before the hook, so popupClosed may itself toggle the popup open again.
                creator->isClosing.exchange (false);
                creator->popupClosed();
            });
        }
    }

    repaint();
}
