/*
 * Fills its bounds with black at 55 percent opacity.
 */
#include "toolkit/StaticOverlay.h"

StaticOverlay::~StaticOverlay() = default;

void StaticOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (dimming));
}
