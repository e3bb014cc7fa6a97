#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Gives the window-system window that shows a component a background colour. X11 fills a window
// with it as soon as the window is mapped or uncovered, before a paint reaches it; without one,
// a newly mapped window shows whatever the screen held there (black on a fresh display) until
// the first paint of the whole editor is done. Set before the window is mapped (JUCE's plug-in
// wrappers and the Standalone put a window on the desktop before they show it), it is what the
// window shows first; set later, from its next exposure on. Message thread only; it does nothing
// before the component is on the desktop, or off X11.
class NativeWindowFill
{
public:
    static void apply (juce::Component& shown, juce::Colour colour);
};
