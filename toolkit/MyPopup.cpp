#include "toolkit/MyPopup.h"

MyPopup::~MyPopup() = default;

void MyPopup::inputAttemptWhenModal()
{
    // No beep and no bringing to front: the click only closes the popup.
    if (onCloseRequest != nullptr)
        onCloseRequest();
}
