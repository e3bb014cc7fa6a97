#pragma once

#include <juce_graphics/juce_graphics.h>

class ViewGlob;

// A drop target (or anything else that follows modulation drags) of one view. Registers with
// the view context's ModUX on construction and leaves it on destruction, so it must be destroyed
// before that view context.
class ModUX_Listener
{
public:
    explicit ModUX_Listener (ViewGlob& viewGlob);
    virtual ~ModUX_Listener();

    // Positions are screen coordinates; sourceId is the modulator's id.
    virtual void dragging (int sourceId, juce::Point<int> screenPosition) = 0;
    virtual void dropped (int sourceId, juce::Point<int> screenPosition) = 0;

protected:
    ViewGlob& viewGlob;

private:
    JUCE_DECLARE_NON_COPYABLE (ModUX_Listener)
};
