#pragma once

#include <juce_core/juce_core.h>

// One element of a profile's "interLinks" list, as the files write it.
inline juce::var linkJson (int source, int destination, double amount, bool bipolar, int type)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("sourceID", source);
    object->setProperty ("destinationID", destination);
    object->setProperty ("amount", amount);
    object->setProperty ("isBipolar", bipolar);
    object->setProperty ("linkType", type);
    return juce::var (object);
}
