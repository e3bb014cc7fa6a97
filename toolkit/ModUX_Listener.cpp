/*
 * Ties a listener's registration with the view's ModUX to its own lifetime.
 */
#include "toolkit/ModUX_Listener.h"

#include "toolkit/ViewGlob.h"

ModUX_Listener::ModUX_Listener (ViewGlob& context) : viewGlob (context)
{
    viewGlob.modUX.addDropListener (this);
}

ModUX_Listener::~ModUX_Listener()
{
    viewGlob.modUX.removeDropListener (this);
}
