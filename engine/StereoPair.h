#pragma once

#if defined(__SSE2__)
 #include <emmintrin.h>
#endif

#include <juce_audio_basics/juce_audio_basics.h>
#include <cmath>

// Channels 0 and 1 of a buffer, as the stereo filters run them; a mono buffer gives its one
// channel as both, and a buffer without channels gives none.
struct StereoChannels
{
    float* left = nullptr;
    float* right = nullptr;
    int numSamples = 0;
    bool stereo = false;

    explicit StereoChannels (juce::AudioBuffer<float>& buffer) noexcept
    {
        const int channels = juce::jmin (2, buffer.getNumChannels());
        if (channels == 0)
            return;
        stereo = channels == 2;
        left = buffer.getWritePointer (0);
        right = stereo ? buffer.getWritePointer (1) : left;
        numSamples = buffer.getNumSamples();
    }

    bool empty() const noexcept { return left == nullptr; }
};

// One sample of the left and the right channel held together, so that a recursive filter
// computes both channels with one instruction per operation. Each operation is the plain IEEE
// operation on each lane, so a filter written with it gives, lane by lane, the result of the same
// expression in scalar code, as long as no multiply-add is fused (none is on the x86-64 baseline
// the project builds for).
template <typename T>
struct StereoPair;

#if defined(__SSE2__)
template <>
struct StereoPair<double>
{
    __m128d v;

    static StereoPair of (double left, double right) noexcept { return { _mm_set_pd (right, left) }; }
    static StereoPair zero() noexcept { return { _mm_setzero_pd() }; }
    static StereoPair ofFloats (float left, float right) noexcept
    {
        return { _mm_cvtps_pd (_mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right))) };
    }

    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }

    // Both lanes rounded to float and widened back: what a float buffer between two filters keeps.
    StereoPair roundedToFloat() const noexcept { return { _mm_cvtps_pd (_mm_cvtpd_ps (v)) }; }

    bool bothFinite() const noexcept
    {
        // x - x is 0 for every finite x and NaN for infinities and NaN.
        return _mm_movemask_pd (_mm_cmpeq_pd (_mm_sub_pd (v, v), _mm_setzero_pd())) == 3;
    }

    double left() const noexcept { return _mm_cvtsd_f64 (v); }
    double right() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
};

template <>
struct StereoPair<float>
{
    __m128 v; // the two upper lanes are unused

    static StereoPair of (float left, float right) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) }; }
    static StereoPair zero() noexcept { return { _mm_setzero_ps() }; }

    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }

    bool bothFinite() const noexcept
    {
        return (_mm_movemask_ps (_mm_cmpeq_ps (_mm_sub_ps (v, v), _mm_setzero_ps())) & 3) == 3;
    }

    float left() const noexcept { return _mm_cvtss_f32 (v); }
    float right() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }
};
#else
template <typename T>
struct StereoPair
{
    T l, r;

    static StereoPair of (T left, T right) noexcept { return { left, right }; }
    static StereoPair zero() noexcept { return { T(), T() }; }
    static StereoPair ofFloats (float left, float right) noexcept { return { (T) left, (T) right }; }

    friend StereoPair operator+ (StereoPair a, StereoPair b) noexcept { return { a.l + b.l, a.r + b.r }; }
    friend StereoPair operator- (StereoPair a, StereoPair b) noexcept { return { a.l - b.l, a.r - b.r }; }
    friend StereoPair operator* (StereoPair a, StereoPair b) noexcept { return { a.l * b.l, a.r * b.r }; }

    StereoPair roundedToFloat() const noexcept { return { (T) (float) l, (T) (float) r }; }
    bool bothFinite() const noexcept { return std::isfinite (l) && std::isfinite (r); }

    T left() const noexcept { return l; }
    T right() const noexcept { return r; }
};
#endif
