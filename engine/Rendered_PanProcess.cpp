#include "engine/Rendered_PanProcess.h"
#include "engine/CpuFeatures.h"

#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VORTELLE_PAN_AVX 1
#endif

namespace
{
void scalePlain (float* data, float gain, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        data[i] *= gain;
}

#if VORTELLE_PAN_AVX
// Eight products a step, each rounded as the plain loop rounds it.
__attribute__ ((target ("avx"))) void scaleAvx (float* data, float gain, int n) noexcept
{
    const __m256 g = _mm256_set1_ps (gain);
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_ps (data + i, _mm256_mul_ps (_mm256_loadu_ps (data + i), g));
    scalePlain (data + i, gain, n - i);
}

// Decided when the library loads, never on the audio thread.
const bool machineHasAvx = CpuFeatures::hasAvx();
#endif

void scale (float* data, float gain, int n) noexcept
{
#if VORTELLE_PAN_AVX
    if (machineHasAvx)
        return scaleAvx (data, gain, n);
#endif
    scalePlain (data, gain, n);
}
}

void Rendered_PanProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    // A silent read stays marked silent, so the grain skips its gain too.
    if (n <= 0 || window.getNumChannels() < 2 || window.hasBeenCleared())
        return;

    if (! (pan == gainsPan))
    {
        const float angle = (float) pan * 1.5707963705062866f;
        leftGain = std::cos (angle);
        rightGain = std::sin (angle);
        gainsPan = pan;
    }
    scale (window.getWritePointer (0), leftGain, n);
    scale (window.getWritePointer (1), rightGain, n);
}
