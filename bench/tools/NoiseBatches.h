#pragma once

#include "tests/support/TestSignals.h"

#include <algorithm>
#include <vector>

// Stereo noise blocks firstBlock .. firstBlock + blocks - 1 (256 samples each, block b drawn
// with seed b + 1), made a batch at a time so that a long render needs little memory; each batch
// goes to render, which returns the samples it rendered. Returns their sum.
template <typename Render>
long renderNoiseInBatches (long firstBlock, long blocks, Render&& render)
{
    constexpr long batchSize = 64;
    std::vector<juce::AudioBuffer<float>> batch;
    long rendered = 0;
    for (long start = firstBlock; start < firstBlock + blocks; start += batchSize)
    {
        const long count = std::min (batchSize, firstBlock + blocks - start);
        batch.resize ((size_t) count);
        for (long b = 0; b < count; ++b)
        {
            batch[(size_t) b].setSize (2, 256);
            testsignals::fillNoise (batch[(size_t) b], (uint32_t) (start + b) + 1);
        }
        rendered += render (batch);
    }
    return rendered;
}
