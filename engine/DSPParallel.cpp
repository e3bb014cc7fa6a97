#include "engine/DSPParallel.h"

DSPParallel::DSPParallel (std::vector<DSPProcess*> branchBlocks, std::function<float (int)> gainForBranch)
    : branches (std::move (branchBlocks)), gainFunction (std::move (gainForBranch))
{
    for (size_t i = 0; i < branches.size(); ++i)
    {
        branchBuffers.push_back (std::make_unique<juce::AudioBuffer<float>>());
        lastGains.push_back (gainFunction ((int) i));
    }

    // The branches may not be built yet (only their addresses are stored), so only the own
    // buffers are sized here.
    sizeBuffers (maxBlockSize);
}

void DSPParallel::prepare (int maximumBlockSize)
{
    sizeBuffers (maximumBlockSize);
    for (auto* branch : branches)
        branch->prepare (maximumBlockSize);
}

void DSPParallel::sizeBuffers (int maximumBlockSize)
{
    for (auto& branch : branchBuffers)
    {
        // setSize, not the sized constructor: the constructor's allocation is smaller than the
        // one setSize asks for, so the first full sub-block after a short one would reallocate.
        branch->setSize (2, juce::jmax (1, maximumBlockSize));
        branch->clear();
    }
}

void DSPParallel::render (juce::AudioBuffer<float>& buffer)
{
    const int n = buffer.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());

    for (size_t b = 0; b < branches.size(); ++b)
    {
        auto& branch = *branchBuffers[b];
        // Shorter sub-blocks reuse the existing allocation, so the audio thread never allocates.
        branch.setSize (2, n, false, false, true);
        branch.clear();

        for (int ch = 0; ch < channels; ++ch)
            branch.copyFrom (ch, 0, buffer, ch, 0, n);

        branches[b]->render (branch);

        const float target = gainFunction ((int) b);
        const float start = lastGains[b];

        if (n > 0)
        {
            const float step = (target - start) / (float) n;

            for (int ch = 0; ch < branch.getNumChannels(); ++ch)
            {
                auto* data = branch.getWritePointer (ch);
                for (int k = 0; k < n; ++k)
                    data[k] *= start + (float) k * step;
            }
        }

        lastGains[b] = target;
    }

    for (int ch = 0; ch < channels; ++ch)
    {
        juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), n);

        for (auto& branch : branchBuffers)
            juce::FloatVectorOperations::add (buffer.getWritePointer (ch), branch->getReadPointer (ch), n);
    }
}
