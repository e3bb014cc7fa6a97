#pragma once

#include "tests/ui/harness/HarnessCommandTable.h"
#include "tests/ui/harness/HarnessWindow.h"

// One run of a harness application: the window on the screen and its command table answering
// stdin on stdout. Adds "bounds", "window" and "quit"; prints
//   ready <X window id> <x> <y> <width> <height> <scale>
// once the window has been painted. Ends on "quit", at the end of input or when the window is
// closed. Nothing else is written to stdout.
class HarnessSession
{
public:
    HarnessSession (HarnessWindow&, HarnessCommandTable&);

    // Shows the window at `position` and answers commands until the session ends. Message
    // thread only; once.
    void run (juce::Point<int> position);

    // "X Y W H SCALE": the client area on the screen and pixels per design unit.
    static juce::String boundsText (HarnessWindow&);
    // The X window id, in decimal ("0" before the window is on the screen).
    static juce::String windowIdText (HarnessWindow&);
    // "X,Y" as given to --position.
    static juce::Point<int> parsePosition (const juce::String& text);

private:
    HarnessWindow& window;
    HarnessCommandTable& commands;

    JUCE_DECLARE_NON_COPYABLE (HarnessSession)
};
