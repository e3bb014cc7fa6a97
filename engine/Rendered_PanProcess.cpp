#include "engine/Rendered_PanProcess.h"

#include <cmath>

void Rendered_PanProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    // A silent read stays marked silent, so the grain skips its gain too.
    if (n <= 0 || window.getNumChannels() < 2 || window.hasBeenCleared())
        return;

    const float angle = (float) pan * 1.5707963705062866f;
    juce::FloatVectorOperations::multiply (window.getWritePointer (0), std::cos (angle), n);
    juce::FloatVectorOperations::multiply (window.getWritePointer (1), std::sin (angle), n);
}
