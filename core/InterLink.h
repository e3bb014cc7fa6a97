#pragma once

#include <juce_core/juce_core.h>

class InterModulator;
class MPF;

enum LinkType : int
{
    additive = 0,
    multiplicative = 1
};

// One modulation route, created and owned by Parameters.
struct InterLink
{
    InterModulator* source = nullptr;
    MPF* destination = nullptr;
    float amount = 0.0f;
    bool isBipolar = false;
    int linkType = LinkType::additive;
    int id = 0;

    // The link object of a profile: "sourceID", "destinationID", "amount", "isBipolar",
    // "linkType", in that order.
    juce::var getState() const;
};
