#include "engine/BiquadDF1.h"
#include "engine/StereoBiquadRun.h"

#include <optional>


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
    for (int from = 0; from < count; from += maxQueued)
    {
        std::optional<StereoBiquadRun<1>> runs[maxQueued];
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
            queue[queued] = &runs[queued].emplace (std::array<BiquadDF1*, 1> { filters[k] }, true);
            lefts[queued] = io.left;
            rights[queued] = io.right;
            lengths[queued] = io.numSamples;
            ++queued;
        }

        // Each run hands its states back to its filter as the batch ends.
        StereoBiquadRun<1>::processQueue (queue, lefts, rights, lengths, queued);
    }
}

void BiquadDF1::reset() noexcept
{
    state[0] = {};
    state[1] = {};
}
