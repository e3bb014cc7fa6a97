#include "engine/Rendered_FreqShiftProcess.h"
#include "engine/CpuFeatures.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__) || defined(__i386__)
 #include <immintrin.h>
 #define VORTELLE_SHIFT_AVX2 1
#endif

namespace
{
constexpr double twoPi = 6.283185307179586;

std::array<float, Rendered_FreqShiftProcess::taps> makeHilbert() noexcept
{
    std::array<float, Rendered_FreqShiftProcess::taps> h {};
    const float pi = 3.14159265358979323846f;
    for (int i = 0; i < Rendered_FreqShiftProcess::taps; ++i)
    {
        const int n = i - Rendered_FreqShiftProcess::centreTap;
        if (n % 2 == 0)
            continue;
        const float window = 0.42f - 0.5f * std::cos (2.0f * pi * (float) i / 30.0f)
                           + 0.08f * std::cos (4.0f * pi * (float) i / 30.0f);
        h[(size_t) i] = (2.0f / ((float) n * pi)) * window;
    }
    return h;
}

const std::array<float, Rendered_FreqShiftProcess::taps> kHilbert = makeHilbert();

// Four floats loaded from and stored to any float address.
using Floats = float __attribute__ ((vector_size (16), aligned (4), __may_alias__));
constexpr int lanes = 4;
constexpr int widestLanes = 8;
constexpr int past = Rendered_FreqShiftProcess::taps - 1;

// A channel's 30 remembered inputs, then the chunk, then zeros for the last vector's spare lanes.
struct Line
{
    float samples[past + 256 + widestLanes];

    Line (const std::array<float, past>& history, const float* io, int n) noexcept
    {
        std::copy (history.begin(), history.end(), samples);
        std::copy (io, io + n, samples + past);
        std::fill (samples + past + n, samples + past + n + widestLanes, 0.0f);
    }

    void handBack (std::array<float, past>* history, const float* out, float* io, int n) const noexcept
    {
        std::copy (out, out + n, io);
        std::copy (samples + n, samples + n + past, history->begin());
    }
};

// One channel of a chunk through the transformer and the oscillator: four outputs at a time,
// each lane summing its own sample's taps in tap order (only the even taps are non-zero, and
// adding exact zeros changes no sum), so every output is the sample-by-sample sum.
void shiftChannelPlain (float* io, std::array<float, past>* history, const float* cosines, const float* sines,
                        int n) noexcept
{
    const Line line (*history, io, n);
    float out[256 + widestLanes];
    for (int i = 0; i < n; i += lanes)
    {
        const float* newest = line.samples + past + i;
        Floats filtered {};
        for (int j = 0; j < Rendered_FreqShiftProcess::taps; j += 2)
            filtered += kHilbert[(size_t) j] * *(const Floats*) (newest - j);
        const Floats delayed = *(const Floats*) (newest - Rendered_FreqShiftProcess::centreTap);
        *(Floats*) (out + i) = delayed * *(const Floats*) (cosines + i) - filtered * *(const Floats*) (sines + i);
    }
    line.handBack (history, out, io, n);
}

#if VORTELLE_SHIFT_AVX2
// The same sums eight outputs at a time: each lane still adds its own taps in tap order, with a
// separate multiply and add, so the outputs are the plain path's to the bit.
__attribute__ ((target ("avx2"))) void shiftChannelAvx2 (float* io, std::array<float, past>* history,
                                                         const float* cosines, const float* sines, int n) noexcept
{
    const Line line (*history, io, n);
    float out[256 + widestLanes];
    for (int i = 0; i < n; i += widestLanes)
    {
        const float* newest = line.samples + past + i;
        __m256 filtered = _mm256_setzero_ps();
        for (int j = 0; j < Rendered_FreqShiftProcess::taps; j += 2)
            filtered = _mm256_add_ps (filtered, _mm256_mul_ps (_mm256_set1_ps (kHilbert[(size_t) j]), _mm256_loadu_ps (newest - j)));
        const __m256 delayed = _mm256_loadu_ps (newest - Rendered_FreqShiftProcess::centreTap);
        _mm256_storeu_ps (out + i, _mm256_sub_ps (_mm256_mul_ps (delayed, _mm256_loadu_ps (cosines + i)),
                                                  _mm256_mul_ps (filtered, _mm256_loadu_ps (sines + i))));
    }
    line.handBack (history, out, io, n);
}

// Four lanes of the oscillator turned together; each lane's arithmetic is the plain loop's.
__attribute__ ((target ("avx2"))) void turnOscillatorAvx2 (double* c, double* s, double stepCos, double stepSin,
                                                           float* cosines, float* sines, int n) noexcept
{
    __m256d vc = _mm256_loadu_pd (c), vs = _mm256_loadu_pd (s);
    const __m256d sc = _mm256_set1_pd (stepCos), ss = _mm256_set1_pd (stepSin);
    for (int i = 0; i < n; i += lanes)
    {
        _mm_storeu_ps (cosines + i, _mm256_cvtpd_ps (vc));
        _mm_storeu_ps (sines + i, _mm256_cvtpd_ps (vs));
        const __m256d turnedCos = _mm256_sub_pd (_mm256_mul_pd (vc, sc), _mm256_mul_pd (vs, ss));
        vs = _mm256_add_pd (_mm256_mul_pd (vs, sc), _mm256_mul_pd (vc, ss));
        vc = turnedCos;
    }
    // Turned on where the next window goes on, as the plain loop leaves them.
    _mm256_storeu_pd (c, vc);
    _mm256_storeu_pd (s, vs);
}

// Decided when the library loads, never on the audio thread.
const bool useAvx2 = CpuFeatures::hasAvx2();
#endif

void shiftChannel (float* io, std::array<float, past>* history, const float* cosines, const float* sines, int n) noexcept
{
#if VORTELLE_SHIFT_AVX2
    if (useAvx2)
        return shiftChannelAvx2 (io, history, cosines, sines, n);
#endif
    shiftChannelPlain (io, history, cosines, sines, n);
}

void turnOscillator (double* c, double* s, double stepCos, double stepSin, float* cosines, float* sines, int n) noexcept
{
#if VORTELLE_SHIFT_AVX2
    if (useAvx2)
        return turnOscillatorAvx2 (c, s, stepCos, stepSin, cosines, sines, n);
#endif
    for (int i = 0; i < n; i += lanes)
        for (int k = 0; k < lanes; ++k)
        {
            cosines[i + k] = (float) c[k];
            sines[i + k] = (float) s[k];
            const double turnedCos = c[k] * stepCos - s[k] * stepSin;
            s[k] = s[k] * stepCos + c[k] * stepSin;
            c[k] = turnedCos;
        }
}
}

const std::array<float, Rendered_FreqShiftProcess::taps>& Rendered_FreqShiftProcess::hilbertTaps() noexcept
{
    return kHilbert;
}

void Rendered_FreqShiftProcess::reset() noexcept
{
    phase = 0.0;
    groupUsed = 0;
    oscillatorStarted = false;
    writeIndex = 0;
    historyLeft.fill (0.0f);
    historyRight.fill (0.0f);
}

void Rendered_FreqShiftProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1 || ! (std::abs (shiftHz) >= 0.001f))
        return;

    const double increment = (double) shiftHz * twoPi / sampleRate;
    const bool canWrapBySubtraction = std::abs (increment) < twoPi && phase >= 0.0 && phase < twoPi;
    float* left = window.getWritePointer (0);
    float* right = window.getNumChannels() > 1 ? window.getWritePointer (1) : nullptr;

    // The oscillator turns by `lanes` samples' worth of phase per step.
    const double stepCos = std::cos (lanes * increment), stepSin = std::sin (lanes * increment);
    for (int done = 0; done < n; done += chunk)
        processChunk (left + done, right != nullptr ? right + done : nullptr, std::min (chunk, n - done), increment,
                      canWrapBySubtraction, stepCos, stepSin);

    writeIndex = (writeIndex + n % taps) % taps;
}

void Rendered_FreqShiftProcess::processChunk (float* left, float* right, int n, double increment,
                                              bool canWrapBySubtraction, double stepCos, double stepSin) noexcept
{
    // The phase still advances sample by sample, as it always has, so where it stands after the
    // chunk does not depend on how the grain's windows were cut.
    const auto advance = [&] (double& p)
    {
        p += increment;
        if (canWrapBySubtraction)
        {
            // p was in [0, 2 pi) and |increment| < 2 pi: the remainder fmod would give is this
            // one subtraction, which is exact here (Sterbenz), so the result is the same.
            if (p >= twoPi)
                p -= twoPi;
        }
        else
        {
            p = std::fmod (p, twoPi);
        }
        if (p < 0.0)
            p += twoPi;
    };

    // Sine and cosine exactly for the grain's first `lanes` samples; from there each lane is
    // turned by the step's rotation, a few units in the last place of double per turn, far below
    // the float the products are rounded to.
    if (! oscillatorStarted)
    {
        double p = phase;
        for (int k = 0; k < lanes; ++k)
        {
            advance (p);
            oscillatorCos[k] = std::cos (p);
            oscillatorSin[k] = std::sin (p);
        }
        groupUsed = 0;
        oscillatorStarted = true;
    }
    for (int i = 0; i < n; ++i)
        advance (phase);

    float cosines[chunk + widestLanes], sines[chunk + widestLanes];
    const auto giveOut = [&] (int i)
    {
        cosines[i] = (float) oscillatorCos[groupUsed];
        sines[i] = (float) oscillatorSin[groupUsed];
        ++groupUsed;
    };

    int i = 0;
    // The rest of a group the previous window began.
    if (groupUsed > 0)
    {
        for (; groupUsed < lanes && i < n; ++i)
            giveOut (i);
        if (groupUsed == lanes)
        {
            float unused[lanes];
            turnOscillator (oscillatorCos, oscillatorSin, stepCos, stepSin, unused, unused, lanes);
            groupUsed = 0;
        }
    }
    const int whole = (n - i) / lanes * lanes;
    turnOscillator (oscillatorCos, oscillatorSin, stepCos, stepSin, cosines + i, sines + i, whole);
    i += whole;
    // The start of a group the next window finishes.
    for (; i < n; ++i)
        giveOut (i);
    // The widest path reads whole vectors: the lanes past the window are read, never used.
    const int read = (n + widestLanes - 1) / widestLanes * widestLanes;
    std::fill (cosines + n, cosines + read, 0.0f);
    std::fill (sines + n, sines + read, 0.0f);

    shiftChannel (left, &historyLeft, cosines, sines, n);
    if (right != nullptr)
    {
        shiftChannel (right, &historyRight, cosines, sines, n);
    }
    else
    {
        // A mono window still moves the right channel's taps on, as silence.
        const int kept = std::max (0, (int) historyRight.size() - n);
        std::copy (historyRight.end() - kept, historyRight.end(), historyRight.begin());
        std::fill (historyRight.begin() + kept, historyRight.end(), 0.0f);
    }
}
