#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The base of every popup panel. It is shown modally by its creator; a click anywhere else in
// the window asks its owner to close it through onCloseRequest (and goes nowhere else), as may
// the popup itself once a choice is made.
class MyPopup : public juce::Component
{
public:
    ~MyPopup() override;

    void inputAttemptWhenModal() override;

    std::function<void()> onCloseRequest;
};
