/*
 * Forwards JUCE's resize start and end notifications to the owner's optional callbacks; an unset
 * one is skipped.
 */
#include "toolkit/MyConstrainer.h"

MyConstrainer::~MyConstrainer() = default;

void MyConstrainer::resizeStart()
{
    if (onResizeStart != nullptr)
        onResizeStart();
}

void MyConstrainer::resizeEnd()
{
    if (onResizeEnd != nullptr)
        onResizeEnd();
}
