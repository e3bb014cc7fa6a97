#pragma once

#include <cmath>
#include <limits>

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

// Samples that are not finite (NaN, infinity) become silence before they reach a filter, a delay
// line or the history, where one of them would stay for good. Four samples a step where the
// processor has SSE2, which every x86-64 has.
namespace FiniteSamples
{
// dest[i] = src[i] where that is finite, else 0; dest may be src.
inline void copy (float* dest, const float* src, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (src + i);
        // NaN compares false and infinity is above the largest float: both become 0.
        _mm_storeu_ps (dest + i, _mm_and_ps (v, _mm_cmple_ps (_mm_and_ps (v, magnitudeBits), largest)));
    }
#endif
    for (; i < n; ++i)
        dest[i] = std::isfinite (src[i]) ? src[i] : 0.0f;
}

inline void dropNonFinite (float* data, int n) noexcept { copy (data, data, n); }

// dest[i] = src[i] * gain where src[i] is finite, else 0; dest may be src.
inline void copyScaled (float* dest, const float* src, float gain, int n) noexcept
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 magnitudeBits = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
    const __m128 largest = _mm_set1_ps (std::numeric_limits<float>::max());
    const __m128 g = _mm_set1_ps (gain);
    for (; i + 4 <= n; i += 4)
    {
        const __m128 v = _mm_loadu_ps (src + i);
        _mm_storeu_ps (dest + i, _mm_and_ps (_mm_mul_ps (v, g), _mm_cmple_ps (_mm_and_ps (v, magnitudeBits), largest)));
    }
#endif
    for (; i < n; ++i)
        dest[i] = std::isfinite (src[i]) ? src[i] * gain : 0.0f;
}
} // namespace FiniteSamples
