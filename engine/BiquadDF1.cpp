/*
 * Filters float buffers in place by handing each filter to a StereoBiquadRun. A single buffer goes
 * through process, while processQueue gathers stereo buffers into batches and falls back to
 * process for mono ones. Filter state carries over from call to call until reset clears it.
 */
#include "engine/BiquadDF1.h"
#include "engine/StereoBiquadRun.h"

#include <new>


void BiquadDF1::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const StereoChannels io (buffer);
    if (io.empty())
        return;

    StereoBiquadRun<1> run ({ this }, io.stereo);
    run.process (io.left, io.right, io.numSamples);
}

void BiquadDF1::processQueue (BiquadDF1* const* filters, juce::AudioBuffer<float>* const* buffers, int count) noexcept
{
    // Batches of at most maxQueued let the arrays below have a fixed size: 40 filters go as 16, 16
    // and 8.
    for (int from = 0; from < count; from += maxQueued)
    {
        // Built in place as buffers join the queue, with nothing cleared ahead of them; each
        // hands its states back to its filter as the batch ends.
        union Slot
        {
            // A union neither constructs nor destroys its run, so the placement new and the
            // explicit destructor call below must pair up.
            Slot() noexcept {}
            ~Slot() {}
            StereoBiquadRun<1> run;
        };
        Slot slots[maxQueued];
        StereoBiquadRun<1>* queue[maxQueued];
        float* lefts[maxQueued];
        float* rights[maxQueued];
        int lengths[maxQueued];
        int queued = 0;

        for (int k = from; k < std::min (count, from + maxQueued); ++k)
        {
            const StereoChannels io (*buffers[k]);
            if (io.empty())
                continue;
            if (! io.stereo)
            {
                filters[k]->process (*buffers[k]);
                continue;
            }
            queue[queued] = new (&slots[queued].run) StereoBiquadRun<1> (std::array<BiquadDF1*, 1> { filters[k] }, true);
            lefts[queued] = io.left;
            rights[queued] = io.right;
            lengths[queued] = io.numSamples;
            // Counts only stereo buffers with samples, so the slots fill without gaps and the
            // steps after this loop touch only constructed runs.
            ++queued;
        }

        StereoBiquadRun<1>::processQueue (queue, lefts, rights, lengths, queued);
        for (int k = 0; k < queued; ++k)
            queue[k]->~StereoBiquadRun();
    }
}

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}

void BiquadDF1::scaleState (double factor) noexcept
{
    for (auto& channel : state)
    {
        // The section is linear, so past inputs and past outputs take the same factor and the
        // coefficients stay.
        channel.x1 *= factor;
        channel.x2 *= factor;
        channel.y1 *= factor;
        channel.y2 *= factor;
    }
}
