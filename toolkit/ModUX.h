#pragma once

#include <juce_graphics/juce_graphics.h>

#include "toolkit/RegistrationList.h"

#include <functional>

class Parameters;
class ModUX_Listener;

// A view's coordinator of modulation drag-and-drop. A source tab reports each drag step and the
// drop in screen coordinates; every registered target hears both and decides by itself whether
// the drop point is its own, then asks for the link with addModulation.
//
// These calls come straight from mouse handlers, where an escaping exception would take the
// host down, so nothing throws out of them. Message thread only.
class ModUX
{
private:
    RegistrationList<ModUX_Listener> dropListeners;

public:
    explicit ModUX (Parameters& parameters);

    // Told true on every drag step and false on the drop; may stay empty.
    std::function<void (bool isDragging)> onDragStateChanged;

    // No duplicate check; a listener registers once, from its constructor.
    void addDropListener (ModUX_Listener* listener);
    // Erases every occurrence; an unknown listener changes nothing. A listener removed while
    // a drag or drop is being reported is not told any more.
    void removeDropListener (ModUX_Listener* listener);

    void modulationDragging (int sourceId, juce::Point<int> screenPosition);
    void modulationDropped (int sourceId, juce::Point<int> screenPosition);

    // Routes the source onto the parameter with that numeric id: amount 0.25, unipolar,
    // additive. Returns false, with nothing changed, when the parameter model refuses the link
    // (an unknown id, a link that would close a loop).
    bool addModulation (int sourceId, int targetId);

private:
    Parameters& parameters;

    JUCE_DECLARE_NON_COPYABLE (ModUX)
};
