#pragma once

#include "engine/BiquadDF1.h"
#include "engine/StereoPair.h"

#include <algorithm>
#include <array>
#include <cstring>

// One biquad section of a stereo run: coefficients and states of both channels, left in the
// lower lane.
struct StereoBiquadStage
{
    using Pair = StereoPair<double>;
    Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;
};

// The wide kernels of the runs (4 doubles a register, two stereo sections in one), chosen at run
// time where the processor has them. Each gives, lane by lane, the arithmetic of
// StereoBiquadRun::stepUnchecked; none fuses a multiply with an add.
namespace stereobiquad
{
// True where the processor has the wide kernels and they are not switched off.
bool wideKernelsAvailable() noexcept;

// Switches the wide kernels off (or back on where available), so that the two-lane path they
// stand in for can be compared with them on any machine. Not while audio runs.
void allowWideKernels (bool allowed) noexcept;

// numStages (2 or 4) sections in series over a block in place, the pairs of sections in one
// register each, the second of a pair one sample behind the first.
void runSeriesWide (StereoBiquadStage* stages, int numStages, float* left, float* right, int numSamples) noexcept;

// Two sections in series on each of two branches fed the same input; each sample becomes the
// sum of the branches' outputs, each rounded to float first.
void runParallelSumWide (StereoBiquadStage* lower, StereoBiquadStage* upper, float* left, float* right, int numSamples) noexcept;

// One section on each of two stereo blocks of the same length, at once: the first block's
// section in the lower half of a register, the second's in the upper. The blocks must not overlap.
void runPairWide (StereoBiquadStage& first, float* firstLeft, float* firstRight, StereoBiquadStage& second,
                  float* secondLeft, float* secondRight, int numSamples) noexcept;

// One section on one stereo block, through runPairWide with a silent partner: the section's
// lanes do their own arithmetic as ever, in about half the instructions of the two-lane loop.
void runOneWide (StereoBiquadStage& stage, float* left, float* right, int numSamples) noexcept;
} // namespace stereobiquad

// N biquads in series run over the left and the right channel together, one stereo sample
// through all N per step, with the coefficients and states in registers for the whole block.
// Each section's output is rounded to float before the next section reads it, as between two
// passes of BiquadDF1::process over a float buffer, and a non-finite output restarts that
// section's channel from silence as there: the result is the same to the bit, without the
// passes over memory and with half the arithmetic instructions.
//
// Blocks run without looking at each output: a non-finite value, once in a section's state,
// stays there (a finite coefficient times a non-finite value is never finite again), so finite
// states at the end of a stretch prove that no section restarted in it. Only a stretch that
// ends otherwise is run again from its start, checking each output.
//
// A mono run computes the left channel in both lanes and gives the right channel's state back
// untouched.
template <int N>
class StereoBiquadRun
{
public:
    using Pair = StereoPair<double>;
    using Stage = StereoBiquadStage;

    StereoBiquadRun (const std::array<BiquadDF1*, (size_t) N>& sectionsToRun, bool isStereo) noexcept
        : sections (sectionsToRun), stereo (isStereo)
    {
        for (int k = 0; k < N; ++k)
        {
            const auto& c = sections[(size_t) k]->coefficients;
            auto& s = stage[k];
            s.b0 = Pair::of (c.b0, c.b0);
            s.b1 = Pair::of (c.b1, c.b1);
            s.b2 = Pair::of (c.b2, c.b2);
            s.a1 = Pair::of (c.a1, c.a1);
            s.a2 = Pair::of (c.a2, c.a2);

            const auto& l = sections[(size_t) k]->state[0];
            const auto& r = stereo ? sections[(size_t) k]->state[1] : l;
            s.x1 = Pair::of (l.x1, r.x1);
            s.x2 = Pair::of (l.x2, r.x2);
            s.y1 = Pair::of (l.y1, r.y1);
            s.y2 = Pair::of (l.y2, r.y2);
        }
    }

    ~StereoBiquadRun()
    {
        for (int k = 0; k < N; ++k)
        {
            const auto& s = stage[k];
            sections[(size_t) k]->state[0] = { s.x1.left(), s.x2.left(), s.y1.left(), s.y2.left() };
            if (stereo)
                sections[(size_t) k]->state[1] = { s.x1.right(), s.x2.right(), s.y1.right(), s.y2.right() };
        }
    }

    StereoBiquadRun (const StereoBiquadRun&) = delete;
    StereoBiquadRun& operator= (const StereoBiquadRun&) = delete;

    // One input sample of both channels (floats widened to double) to the last section's output,
    // widened from float.
    Pair step (Pair x) noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            auto& s = stage[k];
            const Pair y = output (s, x);
            x = (y.bothFinite() ? advance (s, x, y) : restartNonFinite (s, x, y)).roundedToFloat();
        }
        return x;
    }

    // step without the restart: the same result as long as every output is finite, which
    // statesFinite tells afterwards.
    Pair stepUnchecked (Pair x) noexcept
    {
        for (int k = 0; k < N; ++k)
            x = advance (stage[k], x, output (stage[k], x)).roundedToFloat();
        return x;
    }

    // Runs the sections over a block in place; right may be left for a mono run.
    void process (float* left, float* right, int numSamples) noexcept
    {
        runGuarded (left, right, numSamples, *this, [this] (float* l, float* r, int n) noexcept
        {
            if constexpr (N % 2 == 0 && N <= 4)
                if (stereobiquad::wideKernelsAvailable())
                    return stereobiquad::runSeriesWide (stage, N, l, r, n);
            if constexpr (N == 1)
                if (stereo && stereobiquad::wideKernelsAvailable())
                    return stereobiquad::runOneWide (stage[0], l, r, n);

            for (int i = 0; i < n; ++i)
                storePair (l, r, i, stepUnchecked (Pair::ofFloats (l[i], r[i])));
        }, [this] (float* l, float* r, int n) noexcept
        {
            for (int i = 0; i < n; ++i)
                storePair (l, r, i, step (Pair::ofFloats (l[i], r[i])));
        });
    }

    // Two runs fed the same block, each sample replaced by the sum of their outputs, each
    // rounded to float first, as two runs over copies of the block and a sum of the copies give.
    static void processSum (StereoBiquadRun& lower, StereoBiquadRun& upper, float* left, float* right, int numSamples) noexcept
    {
        runGuarded (left, right, numSamples, lower, [&lower, &upper] (float* l, float* r, int n) noexcept
        {
            if constexpr (N == 2)
                if (stereobiquad::wideKernelsAvailable())
                    return stereobiquad::runParallelSumWide (lower.stage, upper.stage, l, r, n);

            for (int i = 0; i < n; ++i)
                storeSum (l, r, i, lower.stepUnchecked (Pair::ofFloats (l[i], r[i])), upper.stepUnchecked (Pair::ofFloats (l[i], r[i])));
        }, [&lower, &upper] (float* l, float* r, int n) noexcept
        {
            for (int i = 0; i < n; ++i)
            {
                const auto x = Pair::ofFloats (l[i], r[i]);
                const auto lo = lower.step (x);
                const auto hi = upper.step (x);
                storeSum (l, r, i, lo, hi);
            }
        }, &upper);
    }

    // The longest block processQueue runs side by side; a longer one runs on its own.
    static constexpr int stretch = 256;

    // Runs of one section each over blocks of their own lengths, two side by side where the
    // wide kernels are there: where one block ends, the next in the queue takes its place beside
    // the other, so that only the last block's tail runs beside silence. Each block comes out to
    // the bit as its own run's process leaves it, and a non-finite output in one restarts that run
    // alone. The runs must be distinct and stereo, and their blocks must not overlap.
    static void processQueue (StereoBiquadRun* const* runs, float* const* lefts, float* const* rights, const int* lengths,
                              int count) noexcept
    {
        static_assert (N == 1, "queues of single sections");
        if (! stereobiquad::wideKernelsAvailable())
        {
            for (int k = 0; k < count; ++k)
                runs[k]->process (lefts[k], rights[k], lengths[k]);
            return;
        }

        struct Lane
        {
            int job = -1, done = 0;
            Stretch saved;
        };
        Lane lanes[2];
        int next = 0;

        const auto take = [&] (Lane& lane) noexcept
        {
            lane.job = -1;
            while (lane.job < 0 && next < count)
            {
                const int k = next++;
                if (lengths[k] > stretch)
                    runs[k]->process (lefts[k], rights[k], lengths[k]);
                else if (lengths[k] > 0)
                {
                    lane.job = k;
                    lane.done = 0;
                    runs[k]->begin (lane.saved, lefts[k], rights[k], lengths[k]);
                }
            }
        };
        const auto finish = [&] (Lane& lane) noexcept
        {
            const int k = lane.job;
            runs[k]->recheck (lane.saved, lefts[k], rights[k], lengths[k]);
            take (lane);
        };

        take (lanes[0]);
        take (lanes[1]);
        while (lanes[0].job >= 0 && lanes[1].job >= 0)
        {
            auto& a = lanes[0];
            auto& b = lanes[1];
            const int n = std::min (lengths[a.job] - a.done, lengths[b.job] - b.done);
            stereobiquad::runPairWide (runs[a.job]->stage[0], lefts[a.job] + a.done, rights[a.job] + a.done, runs[b.job]->stage[0],
                                       lefts[b.job] + b.done, rights[b.job] + b.done, n);
            a.done += n;
            b.done += n;
            for (auto& lane : lanes)
                if (lane.done == lengths[lane.job])
                    finish (lane);
        }

        // The queue is empty: what is left of the last block runs alone.
        for (auto& lane : lanes)
            if (lane.job >= 0)
            {
                const int k = lane.job;
                stereobiquad::runOneWide (runs[k]->stage[0], lefts[k] + lane.done, rights[k] + lane.done, lengths[k] - lane.done);
                finish (lane);
            }
    }

private:

    struct SavedStates
    {
        Pair x1, x2, y1, y2;
    };

    // What a stretch run without checks needs to run it again with them.
    struct Stretch
    {
        SavedStates saved[(size_t) N];
        float input[2][stretch];
    };

    void begin (Stretch& s, const float* left, const float* right, int n) const noexcept
    {
        save (s.saved);
        // memcpy rather than std::copy, which the compiler turns into a string move of one
        // instruction per eight bytes here.
        std::memcpy (s.input[0], left, sizeof (float) * (size_t) n);
        std::memcpy (s.input[1], right, sizeof (float) * (size_t) n);
    }

    // Where the states came out of the stretch not finite, runs it again from the saved states
    // and input, checking each output.
    void recheck (const Stretch& s, float* left, float* right, int n) noexcept
    {
        if (statesFinite())
            return;
        restore (s.saved);
        std::copy (s.input[1], s.input[1] + n, right); // right first: for a mono run the left is the same
        std::copy (s.input[0], s.input[0] + n, left);
        for (int i = 0; i < n; ++i)
            storePair (left, right, i, step (Pair::ofFloats (left[i], right[i])));
    }

    static Pair output (const Stage& s, Pair x) noexcept
    {
        return s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
    }

    // Moves the section one sample on; gives the output.
    static Pair advance (Stage& s, Pair x, Pair y) noexcept
    {
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }

    static void storePair (float* left, float* right, int i, Pair y) noexcept
    {
        right[i] = (float) y.right();
        left[i] = (float) y.left();
    }

    static void storeSum (float* left, float* right, int i, Pair lo, Pair hi) noexcept
    {
        right[i] = (float) lo.right() + (float) hi.right();
        left[i] = (float) lo.left() + (float) hi.left();
    }

    bool statesFinite() const noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            const auto& s = stage[k];
            if (! (s.x1 + s.x2 + s.y1 + s.y2).bothFinite())
                return false;
        }
        return true;
    }

    void save (SavedStates* to) const noexcept
    {
        for (int k = 0; k < N; ++k)
            to[k] = { stage[k].x1, stage[k].x2, stage[k].y1, stage[k].y2 };
    }

    void restore (const SavedStates* from) noexcept
    {
        for (int k = 0; k < N; ++k)
        {
            stage[k].x1 = from[k].x1;
            stage[k].x2 = from[k].x2;
            stage[k].y1 = from[k].y1;
            stage[k].y2 = from[k].y2;
        }
    }

    // Runs fast over each stretch of the block and, where the states come out of it not finite,
    // restores the states and the input and runs the stretch again with checked.
    template <typename Fast, typename Checked>
    static void runGuarded (float* left, float* right, int numSamples, StereoBiquadRun& run, Fast&& fast, Checked&& checked,
                            StereoBiquadRun* other = nullptr) noexcept
    {
        for (int start = 0; start < numSamples; start += stretch)
        {
            const int n = std::min (stretch, numSamples - start);
            float* l = left + start;
            float* r = right + start;

            SavedStates saved[(size_t) N], savedOther[(size_t) N];
            float input[2][stretch];
            run.save (saved);
            if (other != nullptr)
                other->save (savedOther);
            std::memcpy (input[0], l, sizeof (float) * (size_t) n); // as in begin
            std::memcpy (input[1], r, sizeof (float) * (size_t) n);

            fast (l, r, n);

            if (run.statesFinite() && (other == nullptr || other->statesFinite()))
                continue;

            run.restore (saved);
            if (other != nullptr)
                other->restore (savedOther);
            std::copy (input[1], input[1] + n, r); // right first: for a mono run the left is the same
            std::copy (input[0], input[0] + n, l);
            checked (l, r, n);
        }
    }

    // The channel whose output is not finite starts again from silence and gives 0; the other
    // moves on as usual.
    static Pair restartNonFinite (Stage& s, Pair x, Pair y) noexcept
    {
        double out[2] = { y.left(), y.right() };
        double in[2] = { x.left(), x.right() };
        double x1[2] = { s.x1.left(), s.x1.right() }, x2[2] = { s.x2.left(), s.x2.right() };
        double y1[2] = { s.y1.left(), s.y1.right() }, y2[2] = { s.y2.left(), s.y2.right() };

        for (int lane = 0; lane < 2; ++lane)
        {
            if (! std::isfinite (out[lane]))
            {
                out[lane] = x1[lane] = x2[lane] = y1[lane] = y2[lane] = 0.0;
                continue;
            }
            x2[lane] = x1[lane];
            x1[lane] = in[lane];
            y2[lane] = y1[lane];
            y1[lane] = out[lane];
        }

        s.x1 = Pair::of (x1[0], x1[1]);
        s.x2 = Pair::of (x2[0], x2[1]);
        s.y1 = Pair::of (y1[0], y1[1]);
        s.y2 = Pair::of (y2[0], y2[1]);
        return Pair::of (out[0], out[1]);
    }

    std::array<BiquadDF1*, (size_t) N> sections;
    bool stereo;
    Stage stage[(size_t) N];
};
