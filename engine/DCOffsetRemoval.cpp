#include "engine/DCOffsetRemoval.h"
#include "engine/StereoPair.h"

#include <cmath>

void DCOffsetRemoval::render (juce::AudioBuffer<float>& buffer)
{
    using Pair = StereoPair<float>;

    // Both channels in one pass; a mono buffer runs the left channel in both lanes and leaves
    // the right channel's state alone.
    const StereoChannels io (buffer);
    if (io.empty())
        return;

    const auto& r = state[io.stereo ? 1 : 0];

    const Pair pole = Pair::of (0.999f, 0.999f);
    Pair previousInput = Pair::of (state[0].previousInput, r.previousInput);
    Pair previousOutput = Pair::of (state[0].previousOutput, r.previousOutput);

    for (int i = 0; i < io.numSamples; ++i)
    {
        const Pair x = Pair::of (io.left[i], io.right[i]);
        Pair y = x - previousInput + pole * previousOutput;

        if (y.bothFinite())
        {
            previousInput = x;
            previousOutput = y;
        }
        else
        {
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
            y = Pair::of (out[0], out[1]);
            previousInput = Pair::of (pi[0], pi[1]);
            previousOutput = Pair::of (po[0], po[1]);
        }

        io.right[i] = y.right();
        io.left[i] = y.left();
    }

    state[0] = { previousInput.left(), previousOutput.left() };
    if (io.stereo)
        state[1] = { previousInput.right(), previousOutput.right() };
}

void DCOffsetRemoval::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
