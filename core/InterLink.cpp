/*
 * Saves one route as a profile object, naming each end by its id, or -1 when that end is null,
 * instead of by pointer.
 */
#include "core/InterLink.h"
#include "core/InterModulator.h"
#include "core/MPF.h"

juce::var InterLink::getState() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("sourceID", source != nullptr ? source->id : -1);
    object->setProperty ("destinationID", destination != nullptr ? destination->id : -1);
    object->setProperty ("amount", (double) amount);
    object->setProperty ("isBipolar", isBipolar);
    object->setProperty ("linkType", linkType);
    return juce::var (object);
}
