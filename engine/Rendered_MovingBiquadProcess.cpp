#include "engine/Rendered_MovingBiquadProcess.h"

#include "engine/BiquadSolver.h"
#include "engine/Rendered_Grain.h"

#include <algorithm>
#include <cmath>

namespace
{
using Pair = double __attribute__ ((vector_size (16)));
using FloatPair = float __attribute__ ((vector_size (8)));

struct StagePair
{
    Pair x1, x2, y1, y2;
};

// One stage on a left/right pair; the output is rounded to float before the next stage.
inline Pair runStagePair (StagePair& s, const BiquadCoefficients& c, Pair x) noexcept
{
    const Pair y = c.b0 * x + c.b1 * s.x1 + c.b2 * s.x2 - c.a1 * s.y1 - c.a2 * s.y2;
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return __builtin_convertvector (__builtin_convertvector (y, FloatPair), Pair);
}

StagePair loadPair (const Rendered_MovingBiquadProcess::DirectFormIVariables& l,
                    const Rendered_MovingBiquadProcess::DirectFormIVariables& r) noexcept
{
    return { Pair { l.x1, r.x1 }, Pair { l.x2, r.x2 }, Pair { l.y1, r.y1 }, Pair { l.y2, r.y2 } };
}

void storePair (const StagePair& p, Rendered_MovingBiquadProcess::DirectFormIVariables& l,
                Rendered_MovingBiquadProcess::DirectFormIVariables& r) noexcept
{
    l = { p.x1[0], p.x2[0], p.y1[0], p.y2[0] };
    r = { p.x1[1], p.x2[1], p.y1[1], p.y2[1] };
}

// Above this level the guard's test max(0, 20 log10(level) + 60) / 60 > 0.9 may hold; below it
// it cannot, so the logarithm is only taken near the threshold (about 0.501).
constexpr double guardCandidate = 0.5;
}

void Rendered_MovingBiquadProcess::reset() noexcept
{
    stages.fill ({});
    level = 0.0;
    primed = false;
    lastCentre = -1.0;
}

void Rendered_MovingBiquadProcess::updateCoefficients (float p) noexcept
{
    // Without skew the power is 1, and pow (p, 1) is p exactly.
    const double k = skewPower == 1.0 ? (double) p : std::pow ((double) p, skewPower);
    double c = centre + movement * (2.0 * k - 1.0);
    c = c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0; // a NaN phase lands on the bottom of the scale

    // Without movement the centre stays put for the whole grain: solving again would give the
    // same coefficients.
    if (c == lastCentre)
        return;

    lastCentre = c;
    const float frequency = 20.0f * std::pow (1000.0f, (float) c);
    const double sampleRate = timeInfo != nullptr ? (double) timeInfo->sampleRate : 44100.0;
    coefficients = BiquadSolver::solve (BiquadType::BandPass, sampleRate, frequency, q);
}

bool Rendered_MovingBiquadProcess::isSilent (const float* left, const float* right, int n) const noexcept
{
    for (const auto& s : stages)
        if (std::abs (s.x1) > silence || std::abs (s.x2) > silence || std::abs (s.y1) > silence || std::abs (s.y2) > silence)
            return false;

    for (const float* channel : { left, right })
        if (channel != nullptr)
            for (int i = 0; i < n; ++i)
                if (std::abs (channel[i]) > silence)
                    return false;

    return true;
}

void Rendered_MovingBiquadProcess::process (juce::AudioBuffer<float>& window)
{
    const int n = window.getNumSamples();
    if (n <= 0 || window.getNumChannels() < 1 || grain == nullptr)
        return;

    float* left = window.getWritePointer (0);
    float* right = window.getNumChannels() > 1 ? window.getWritePointer (1) : nullptr;

    // A grain that is quiet on both sides, with filters that have decayed, costs nothing. What
    // filtering the silence would have done is kept, so the result does not depend on where the
    // host cut its blocks: the ramp-in from a silent first sample is no ramp at all, and the level
    // follower falls as it would have.
    if (isSilent (left, right, n))
    {
        primed = true;
        level = std::max (level * std::pow (0.99999, (double) n), 0.0001);
        return;
    }

    const int count = std::clamp (numStages, 1, maxStages);
    const double wetShare = std::sin (mix * 1.570796327);
    const double dryShare = std::cos (mix * 1.570796327);
    const double makeUp = std::pow (10.0, ((gain + 1.0) * 60.0 - 60.0) / 20.0);
    skewPower = std::exp2 (skew);
    const float* phases = grain->phases.data();

    if (! primed)
    {
        // Ramp the stages up to the first sample so the grain does not start with a step.
        updateCoefficients (phases[0]);
        const Pair first { (double) left[0], right != nullptr ? (double) right[0] : 0.0 };
        StagePair chain[maxStages];
        for (int st = 0; st < count; ++st)
            chain[st] = loadPair (stages[(size_t) (2 * st)], stages[(size_t) (2 * st + 1)]);
        for (int i = 0; i < 50; ++i)
        {
            Pair x = __builtin_convertvector (__builtin_convertvector ((double) i / 50.0 * first, FloatPair), Pair);
            for (int st = 0; st < count; ++st)
                x = runStagePair (chain[st], coefficients, x);
        }
        for (int st = 0; st < count; ++st)
            storePair (chain[st], stages[(size_t) (2 * st)], stages[(size_t) (2 * st + 1)]);
        primed = true;
    }

    // The grain's windows are at most one chunk long; anything longer is taken a chunk at a time.
    for (int done = 0; done < n; done += Rendered_Grain::maxChunk)
    {
        const int m = std::min (n - done, Rendered_Grain::maxChunk);
        processChunk (left + done, right != nullptr ? right + done : nullptr, phases + done, m, count,
                      wetShare, dryShare, makeUp);
    }
}


void Rendered_MovingBiquadProcess::processChunk (float* left, float* right, const float* phases, int n, int count,
                                                 double wetShare, double dryShare, double makeUp) noexcept
{
    // The coefficients of every sample first, then each stage over the whole chunk: every
    // sample still passes the stages in order with that sample's coefficients, but each stage's
    // state stays in registers for the run instead of going through memory for every sample.
    BiquadCoefficients perSample[Rendered_Grain::maxChunk];
    for (int i = 0; i < n; ++i)
    {
        updateCoefficients (phases[i]);
        perSample[i] = coefficients;
    }

    // Left and right run side by side in the two lanes of one vector; each lane does exactly the
    // arithmetic of its channel alone.
    Pair wet[Rendered_Grain::maxChunk];
    for (int i = 0; i < n; ++i)
        wet[i] = Pair { (double) left[i], right != nullptr ? (double) right[i] : 0.0 };

    // Two stages per pass: the second stage's work on one sample overlaps the first stage's on
    // the next.
    int s = 0;
    for (; s + 1 < count; s += 2)
    {
        auto first = loadPair (stages[(size_t) (2 * s)], stages[(size_t) (2 * s + 1)]), second = loadPair (stages[(size_t) (2 * s + 2)], stages[(size_t) (2 * s + 3)]);
        for (int i = 0; i < n; ++i)
            wet[i] = runStagePair (second, perSample[i], runStagePair (first, perSample[i], wet[i]));
        storePair (first, stages[(size_t) (2 * s)], stages[(size_t) (2 * s + 1)]);
        storePair (second, stages[(size_t) (2 * s + 2)], stages[(size_t) (2 * s + 3)]);
    }
    for (; s < count; ++s)
    {
        auto only = loadPair (stages[(size_t) (2 * s)], stages[(size_t) (2 * s + 1)]);
        for (int i = 0; i < n; ++i)
            wet[i] = runStagePair (only, perSample[i], wet[i]);
        storePair (only, stages[(size_t) (2 * s)], stages[(size_t) (2 * s + 1)]);
    }

    float wetLeft[Rendered_Grain::maxChunk], wetRight[Rendered_Grain::maxChunk];
    for (int i = 0; i < n; ++i)
    {
        wetLeft[i] = (float) wet[i][0];
        wetRight[i] = (float) wet[i][1];
    }

    for (int i = 0; i < n; ++i)
    {
        const float dryLeft = left[i];
        const float dryRight = right != nullptr ? right[i] : 0.0f;
        float wl = wetLeft[i], wr = wetRight[i];

        if (! std::isfinite (wl) || ! std::isfinite (wr))
        {
            // A bad sample would otherwise ring in the stages for the rest of the grain.
            stages.fill ({});
            wl = wr = 0.0f;
        }

        wl = (float) (wl * makeUp);
        wr = (float) (wr * makeUp);

        const double peak = std::max (std::abs (wl), std::abs (wr));
        level = peak > level ? 0.99 * level + (1.0 - 0.99) * peak
                             : 0.99999 * level + (1.0 - 0.99999) * peak;
        level = std::max (level, 0.0001);

        if (level > guardCandidate
            && std::max (0.0, 20.0 * std::log10 (std::max (1e-12, level)) + 60.0) / 60.0 > 0.9)
        {
            wl = (float) (wl * (0.9 / level));
            wr = (float) (wr * (0.9 / level));
        }

        left[i] = (float) (dryLeft * dryShare + wl * wetShare);
        if (right != nullptr)
            right[i] = (float) (dryRight * dryShare + wr * wetShare);
    }
}
