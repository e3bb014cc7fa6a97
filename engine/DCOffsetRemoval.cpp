#include "engine/DCOffsetRemoval.h"
#include "engine/StereoPair.h"

#include <algorithm>
#include <cmath>

namespace
{
using Pair = StereoPair<float>;

struct Blocker
{
    Pair previousInput, previousOutput;

    Pair stepUnchecked (Pair x) noexcept
    {
        const Pair y = x - previousInput + pole() * previousOutput;
        previousInput = x;
        previousOutput = y;
        return y;
    }

    Pair step (Pair x) noexcept
    {
        Pair y = x - previousInput + pole() * previousOutput;
        if (y.bothFinite())
        {
            previousInput = x;
            previousOutput = y;
            return y;
        }

        // The channel that went non-finite starts again from silence and gives 0.
        float in[2] = { x.left(), x.right() }, out[2] = { y.left(), y.right() };
        float pi[2] = { previousInput.left(), previousInput.right() };
        float po[2] = { previousOutput.left(), previousOutput.right() };
        for (int lane = 0; lane < 2; ++lane)
        {
            if (std::isfinite (out[lane]))
            {
                pi[lane] = in[lane];
                po[lane] = out[lane];
            }
            else
            {
                out[lane] = pi[lane] = po[lane] = 0.0f;
            }
        }
        previousInput = Pair::of (pi[0], pi[1]);
        previousOutput = Pair::of (po[0], po[1]);
        return Pair::of (out[0], out[1]);
    }

    static Pair pole() noexcept { return Pair::of (0.999f, 0.999f); }
};

void store (float* left, float* right, int i, Pair y) noexcept
{
    right[i] = y.right();
    left[i] = y.left();
}
}

void DCOffsetRemoval::render (juce::AudioBuffer<float>& buffer)
{
    // Both channels in one pass; a mono buffer runs the left channel in both lanes and leaves
    // the right channel's state alone.
    const StereoChannels io (buffer);
    if (io.empty())
        return;

    const auto& r = state[io.stereo ? 1 : 0];
    Blocker blocker { Pair::of (state[0].previousInput, r.previousInput), Pair::of (state[0].previousOutput, r.previousOutput) };

    // A non-finite output stays in the state (0.999 times it is never finite again), so a
    // stretch run without looking at each sample that ends with a finite state had none; only
    // one that does not is run again from its start with the restart.
    constexpr int stretch = 256;
    for (int start = 0; start < io.numSamples; start += stretch)
    {
        const int n = juce::jmin (stretch, io.numSamples - start);
        float* left = io.left + start;
        float* right = io.right + start;

        const Blocker saved = blocker;
        float input[2][stretch];
        std::copy (left, left + n, input[0]);
        std::copy (right, right + n, input[1]);

        for (int i = 0; i < n; ++i)
            store (left, right, i, blocker.stepUnchecked (Pair::of (left[i], right[i])));

        if ((blocker.previousInput + blocker.previousOutput).bothFinite())
            continue;

        blocker = saved;
        std::copy (input[1], input[1] + n, right); // right first: for a mono buffer the left is the same
        std::copy (input[0], input[0] + n, left);
        for (int i = 0; i < n; ++i)
            store (left, right, i, blocker.step (Pair::of (left[i], right[i])));
    }

    state[0] = { blocker.previousInput.left(), blocker.previousOutput.left() };
    if (io.stereo)
        state[1] = { blocker.previousInput.right(), blocker.previousOutput.right() };
}

void DCOffsetRemoval::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}

void DCOffsetRemoval::scaleState (double factor) noexcept
{
    for (auto& channel : state)
    {
        channel.previousInput = (float) (channel.previousInput * factor);
        channel.previousOutput = (float) (channel.previousOutput * factor);
    }
}
