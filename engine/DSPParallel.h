#pragma once

#include "engine/DSPProcess.h"
#include <functional>
#include <memory>
#include <vector>

// Parallel sum: each branch renders its own copy of the input; the branches are summed, each
// scaled by gainFunction(branchIndex). Gain changes are ramped over one sub-block.
class DSPParallel : public DSPProcess
{
public:
    DSPParallel (std::vector<DSPProcess*> branchBlocks, std::function<float (int)> gainForBranch);

    void render (juce::AudioBuffer<float>& buffer) override;
    void prepare (int maximumBlockSize) override;

private:
    void sizeBuffers (int maximumBlockSize);
    void applyGain (juce::AudioBuffer<float>& branch, size_t branchIndex);

    std::vector<DSPProcess*> branches;
    std::function<float (int)> gainFunction;
    std::vector<std::unique_ptr<juce::AudioBuffer<float>>> branchBuffers;
    std::vector<float> lastGains;
};
