#pragma once

#include "engine/BiquadDF1.h"
#include "engine/StereoPair.h"

#include <array>

// N biquads in series run over the left and the right channel together, one stereo sample
// through all N per step, with the coefficients and states in registers for the whole block.
// Each section's output is rounded to float before the next section reads it, as between two
// passes of BiquadDF1::process over a float buffer, and a non-finite output restarts that
// section's channel from silence as there: the result is the same to the bit, without the
// passes over memory and with half the arithmetic instructions.
//
// A mono run computes the left channel in both lanes and gives the right channel's state back
// untouched.
template <int N>
class StereoBiquadRun
{
public:
    using Pair = StereoPair<double>;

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
            Pair y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;

            if (! y.bothFinite())
                y = restartNonFinite (s, x, y);
            else
            {
                s.x2 = s.x1;
                s.x1 = x;
                s.y2 = s.y1;
                s.y1 = y;
            }

            x = y.roundedToFloat();
        }
        return x;
    }

    // Runs the sections over a block in place; right may be left for a mono run.
    void process (float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const Pair y = step (Pair::ofFloats (left[i], right[i]));
            right[i] = (float) y.right();
            left[i] = (float) y.left();
        }
    }

private:
    struct Stage
    {
        Pair b0, b1, b2, a1, a2, x1, x2, y1, y2;
    };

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
