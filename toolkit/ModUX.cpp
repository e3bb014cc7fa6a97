#include "toolkit/ModUX.h"

#include "core/Parameters.h"
#include "toolkit/ModUX_Listener.h"

namespace
{
// A fault in one target must not reach the mouse handler that reported the drag, nor keep the
// other targets from hearing it.
template <typename Call>
void callShielded (Call&& call) noexcept
{
    try
    {
        call();
    }
    catch (...)
    {
        jassertfalse;
    }
}
} // namespace

ModUX::ModUX (Parameters& parametersToLink) : parameters (parametersToLink)
{
}

void ModUX::addDropListener (ModUX_Listener* listener)
{
    dropListeners.add (listener);
}

void ModUX::removeDropListener (ModUX_Listener* listener)
{
    dropListeners.removeAll (listener);
}

void ModUX::modulationDragging (int sourceId, juce::Point<int> screenPosition)
{
    if (onDragStateChanged)
        callShielded ([&] { onDragStateChanged (true); });

    dropListeners.forEach ([&] (ModUX_Listener& listener)
                           { callShielded ([&] { listener.dragging (sourceId, screenPosition); }); });
}

void ModUX::modulationDropped (int sourceId, juce::Point<int> screenPosition)
{
    if (onDragStateChanged)
        callShielded ([&] { onDragStateChanged (false); });

    dropListeners.forEach ([&] (ModUX_Listener& listener)
                           { callShielded ([&] { listener.dropped (sourceId, screenPosition); }); });
}

bool ModUX::addModulation (int sourceId, int targetId)
{
    try
    {
        return parameters.addInterLink (sourceId, targetId, 0.25f, false, LinkType::additive) >= 0;
    }
    catch (...)
    {
        // Out of memory, or a change callback that failed: the drop is simply not made.
        return false;
    }
}
