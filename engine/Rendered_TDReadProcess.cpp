#include "engine/Rendered_TDReadProcess.h"

#include "engine/CircularBuffer.h"
#include "engine/Rendered_Grain.h"

void Rendered_TDReadProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n == 0 || grain == nullptr || circularBuffer == nullptr)
        return;

    const auto& phases = grain->phases;
    const double pitchStart = pitch + pitchMovement * (2.0 * phases[0] - 1.0);
    const double pitchEnd = pitch + pitchMovement * (2.0 * phases[(size_t) n - 1] - 1.0);
    // Each sample reads at the pitch its own phase gives, the last one at pitchEnd: a glide
    // cut into chunks of any length follows the same line.
    const double slope = n > 1 ? (pitchEnd - pitchStart) / (n - 1) : 0.0;

    readPosition = circularBuffer->readSinc (window, readPosition, pitchStart, readRate, reverse, slope);
}
