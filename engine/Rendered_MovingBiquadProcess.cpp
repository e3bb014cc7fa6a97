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

// One stage on a left/right pair; the output is rounded to float before the next stage. A
// band-pass has b1 = 0, and leaving out its term changes no sum (at most the sign of a zero).
inline Pair runStagePair (StagePair& s, double b0, double b2, double a1, double a2, Pair x) noexcept
{
    const Pair y = b0 * x + b2 * s.x2 - a1 * s.y1 - a2 * s.y2;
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

// The same section for every sample of the chunk.
struct FixedSection
{
    double b0, b2, a1, a2;

    template <typename Body>
    void at (int, Body&& body) const noexcept { body (b0, b2, a1, a2); }
};

// A section per sample.
struct SweptSections
{
    double b0[Rendered_Grain::maxChunk], b2[Rendered_Grain::maxChunk], a1[Rendered_Grain::maxChunk],
        a2[Rendered_Grain::maxChunk];

    template <typename Body>
    void at (int i, Body&& body) const noexcept { body (b0[i], b2[i], a1[i], a2[i]); }
};

// `Count` consecutive stages over the chunk, each sample through all of them before the next
// sample. A stage's recursion waits on its own previous output only, so the stages of one pass
// overlap from sample to sample instead of each waiting out its latency alone.
template <int Count, typename Sections>
void runPass (std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
              int firstStage, const Sections& sections, Pair* wet, int n) noexcept
{
    StagePair chain[(size_t) Count];
    for (int k = 0; k < Count; ++k)
        chain[k] = loadPair (records[(size_t) (2 * (firstStage + k))], records[(size_t) (2 * (firstStage + k) + 1)]);

    for (int i = 0; i < n; ++i)
        sections.at (i, [&] (double b0, double b2, double a1, double a2)
        {
            Pair x = wet[i];
            for (int k = 0; k < Count; ++k)
                x = runStagePair (chain[k], b0, b2, a1, a2, x);
            wet[i] = x;
        });

    for (int k = 0; k < Count; ++k)
        storePair (chain[k], records[(size_t) (2 * (firstStage + k))], records[(size_t) (2 * (firstStage + k) + 1)]);
}

template <typename Sections>
void runStages (std::array<Rendered_MovingBiquadProcess::DirectFormIVariables, 2 * Rendered_MovingBiquadProcess::maxStages>& records,
                int count, const Sections& sections, Pair* wet, int n) noexcept
{
    // Three at a time ran fastest: four push stage states out of the registers, two leave each
    // recursion waiting out its latency.
    int s = 0;
    for (; s + 3 <= count; s += 3)
        runPass<3> (records, s, sections, wet, n);
    switch (count - s)
    {
        case 2: runPass<2> (records, s, sections, wet, n); break;
        case 1: runPass<1> (records, s, sections, wet, n); break;
        default: break;
    }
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

double Rendered_MovingBiquadProcess::centreAt (float p) const noexcept
{
    // Without skew the power is 1, and pow (p, 1) is p exactly.
    const double k = skewPower == 1.0 ? (double) p : std::pow ((double) p, skewPower);
    const double c = centre + movement * (2.0 * k - 1.0);
    return c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0; // a NaN phase lands on the bottom of the scale
}

void Rendered_MovingBiquadProcess::useCentre (double c) noexcept
{
    // A centre that stays put (no movement) would give the same coefficients again.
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
        useCentre (centreAt (phases[0]));
        const Pair first { (double) left[0], right != nullptr ? (double) right[0] : 0.0 };
        StagePair chain[maxStages];
        for (int st = 0; st < count; ++st)
            chain[st] = loadPair (stages[(size_t) (2 * st)], stages[(size_t) (2 * st + 1)]);
        for (int i = 0; i < 50; ++i)
        {
            Pair x = __builtin_convertvector (__builtin_convertvector ((double) i / 50.0 * first, FloatPair), Pair);
            for (int st = 0; st < count; ++st)
                x = runStagePair (chain[st], coefficients.b0, coefficients.b2, coefficients.a1, coefficients.a2, x);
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
    double centres[Rendered_Grain::maxChunk];
    if (skewPower == 1.0)
    {
        for (int i = 0; i < n; ++i)
        {
            const double c = centre + movement * (2.0 * (double) phases[i] - 1.0);
            centres[i] = c > 0.0 ? (c < 1.0 ? c : 1.0) : 0.0;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
            centres[i] = centreAt (phases[i]);
    }

    bool moves = false;
    for (int i = 1; i < n; ++i)
        moves |= centres[i] != centres[0];

    // Left and right run side by side in the two lanes of one vector; each lane does exactly the
    // arithmetic of its channel alone.
    Pair wet[Rendered_Grain::maxChunk];
    for (int i = 0; i < n; ++i)
        wet[i] = Pair { (double) left[i], right != nullptr ? (double) right[i] : 0.0 };

    if (! moves)
    {
        useCentre (centres[0]);
        runStages (stages, count, FixedSection { coefficients.b0, coefficients.b2, coefficients.a1, coefficients.a2 }, wet, n);
    }
    else
    {
        // The frequencies one at a time (the library's powf, as everywhere else), then every
        // sample's section in one vectorised solve.
        float frequencies[Rendered_Grain::maxChunk];
        for (int i = 0; i < n; ++i)
            frequencies[i] = 20.0f * std::pow (1000.0f, (float) centres[i]);

        SweptSections sections;
        const double sampleRate = timeInfo != nullptr ? (double) timeInfo->sampleRate : 44100.0;
        BiquadSolver::solveBandPassRun (sampleRate, frequencies, q, n, sections.b0, sections.b2, sections.a1, sections.a2);
        runStages (stages, count, sections, wet, n);

        lastCentre = centres[n - 1];
        coefficients = { sections.b0[n - 1], 0.0, sections.b2[n - 1], sections.a1[n - 1], sections.a2[n - 1] };
    }

    // The follower stays in a register for the chunk: stores to the output buffers could
    // otherwise alias it and force a reload every sample.
    double follower = level;
    bool restart = false;
    for (int i = 0; i < n; ++i)
    {
        const float dryLeft = left[i];
        const float dryRight = right != nullptr ? right[i] : 0.0f;
        float wl = (float) wet[i][0], wr = (float) wet[i][1];

        if (! std::isfinite (wl) || ! std::isfinite (wr))
        {
            // A bad sample would otherwise ring in the stages for the rest of the grain.
            restart = true;
            wl = wr = 0.0f;
        }

        wl = (float) (wl * makeUp);
        wr = (float) (wr * makeUp);

        const double peak = std::max (std::abs (wl), std::abs (wr));
        follower = peak > follower ? 0.99 * follower + (1.0 - 0.99) * peak
                                   : 0.99999 * follower + (1.0 - 0.99999) * peak;
        follower = std::max (follower, 0.0001);

        if (follower > guardCandidate
            && std::max (0.0, 20.0 * std::log10 (std::max (1e-12, follower)) + 60.0) / 60.0 > 0.9)
        {
            wl = (float) (wl * (0.9 / follower));
            wr = (float) (wr * (0.9 / follower));
        }

        left[i] = (float) (dryLeft * dryShare + wl * wetShare);
        if (right != nullptr)
            right[i] = (float) (dryRight * dryShare + wr * wetShare);
    }
    level = follower;
    if (restart)
        stages.fill ({});
}
